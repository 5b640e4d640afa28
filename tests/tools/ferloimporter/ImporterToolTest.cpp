/*
 * Runs the built ferloimporter as a separate process and checks its exit status, standard output
 * and standard error. Tests go through run, which collects both streams with QProcess, unless they
 * need control of the output pipe or of SIGPIPE; those use spawnImporter and waitForExit. The
 * fixture gives each test its own temporary folder, where write places the input files. Text or a
 * picture comes with status 0; refused input gives another status and, the usage message apart, an
 * empty standard output.
 */
#include "tests/platform/text/fixtures/TextFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using ferlotest::TextFixtures;

namespace {

const QString pdfText = QStringLiteral("Hello Ferlo Café");

QString importer() { return ferlotest::binaryDir() + QStringLiteral("/tools/ferloimporter/ferloimporter"); }

struct Outcome {
    int status = -1; // the exit status, or -1 when the program did not exit normally
    QByteArray out;
    QByteArray err;
};

Outcome run(const QString& program, const QStringList& arguments, const QString& workingDirectory = QString())
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Outcome result;
    // Generous: drawing a page under the sanitisers on a busy machine (fonts
    // found for the first time in a fresh home) takes far longer than alone.
    if (!process.waitForFinished(300000)) {
        // Also reached, without the long wait, when the program cannot be started. The second wait
        // lets a killed process end before its error output is read; status stays -1.
        process.kill();
        process.waitForFinished();
        result.err = "did not finish within 300 s\n" + process.readAllStandardError();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Starts the importer with `stdoutFd` as its standard output and SIGPIPE at its
// default action, as a caller that did not ignore it would leave it.
pid_t spawnImporter(const QString& path, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 is not close-on-exec, so it survives into the importer even
    // though the tests open their pipes with O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the default must be set explicitly; the set
    // has no effect without POSIX_SPAWN_SETSIGDEF.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // argv points into these two arrays, so they must live until posix_spawn returns.
    const QByteArray program = QFile::encodeName(importer());
    const QByteArray argument = QFile::encodeName(path);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself; callers see any failure as -1.
    if (posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Returns the raw wait status, to be decoded with WIFEXITED and WEXITSTATUS. A wait interrupted by
// a signal is simply repeated.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

class ImporterToolTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TextFixtures::writeFile(path, bytes));
        return path;
    }

    // A text of several megabytes in many scripts, so that every UTF-8 length occurs.
    static QByteArray largeText()
    {
        QByteArray text;
        // In each line ü takes 2 bytes, 東 takes 3 and 🐟 takes 4. The running number makes every
        // line different, so a lost or repeated piece cannot go unnoticed in the comparison.
        for (int line = 0; text.size() < 6 * 1024 * 1024; ++line)
            text += QByteArray::number(line) + " Grüße — 東京 🐟 plain ascii words\n";
        text.chop(1);
        return text;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ImporterToolTest, AnswersTheStatusOfEachOutcome)
{
    const QByteArray usage = "Usage: ferloimporter <path>\n";
    const QString pdf = write(QStringLiteral("letter.pdf"), TextFixtures::pdf({pdfText}));
    const QString blankPdf = write(QStringLiteral("blank.pdf"), TextFixtures::pdf({QString()}));
    const QString empty = write(QStringLiteral("empty.txt"), QByteArray());
    // The length is given because the data holds NUL bytes, which would end a C string early. The
    // literal is split since E is a hex digit: "\x7fE" would be read as a single escape.
    const QString binary = write(QStringLiteral("data.bin"), QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
    struct Case {
        const char* what;
        QStringList arguments;
        int status;
        QByteArray out;
    };
    // The statuses separate wrong usage (1, with the usage text on standard output), an empty path
    // (10) and a file that yields no text (5). A PDF whose page is blank still counts as read:
    // status 0 and no output. {QString()} passes one empty argument, not none.
    const Case cases[] = {
        {"no argument", {}, 1, usage},
        {"two arguments", {pdf, pdf}, 1, usage},
        {"an empty path", {QString()}, 10, {}},
        {"a missing file", {dir.filePath(QStringLiteral("missing.pdf"))}, 5, {}},
        {"a folder", {dir.path()}, 5, {}},
        {"an empty file", {empty}, 5, {}},
        {"a file with no text", {binary}, 5, {}},
        {"a PDF page without text", {blankPdf}, 0, {}},
    };
    for (const Case& c : cases) {
        const Outcome result = run(importer(), c.arguments);
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.err.toStdString();
        EXPECT_EQ(result.out, c.out) << c.what;
    }

    const Outcome text = run(importer(), {pdf});
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    // poppler's layout may end the page with line breaks; nothing may come before the text.
    EXPECT_TRUE(text.out.startsWith(pdfText.toUtf8())) << text.out.toStdString();
    EXPECT_TRUE(text.out.sliced(pdfText.toUtf8().size()).trimmed().isEmpty()) << text.out.toStdString();
}

// The preview window's picture of a PDF: the first page as a PPM, and the
// same statuses as the text for what cannot be drawn.
TEST_F(ImporterToolTest, DrawsTheFirstPageOfAPdfAsAPicture)
{
    const QString pdf = write(QStringLiteral("letter.pdf"), TextFixtures::pdf({pdfText}));
    const QString notPdf = write(QStringLiteral("note.txt"), QByteArray("plain words"));
    const Outcome page = run(importer(), {QStringLiteral("--first-page"), pdf});
    ASSERT_EQ(page.status, 0) << page.err.toStdString();
    ASSERT_TRUE(page.out.startsWith("P6\n")) << page.out.left(20).toStdString();
    // Only the first three pieces are used, since pixel bytes may contain line breaks too. A
    // header of "P6\n900 1200\n255\n" counts 2 + 8 + 3 characters and 3 line breaks, 16 bytes, and
    // 900 * 1200 * 3 = 3240000 bytes of pixels must follow.
    const QList<QByteArray> header = page.out.left(32).split('\n');
    const QList<QByteArray> size = header.value(1).split(' ');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    // The longer side is 1200 pixels, whichever way the page is turned.
    EXPECT_EQ(std::max(width, height), 1200);
    EXPECT_EQ(page.out.size(), header.value(0).size() + header.value(1).size() + header.value(2).size() + 3
                                   + qsizetype(width) * height * 3);
    // The text file exists and holds words, yet it has no page to draw, so it fails just like the
    // missing file.
    for (const QString& unreadable : {notPdf, dir.filePath(QStringLiteral("missing.pdf"))}) {
        const Outcome failed = run(importer(), {QStringLiteral("--first-page"), unreadable});
        EXPECT_EQ(failed.status, 5) << unreadable.toStdString();
        EXPECT_TRUE(failed.out.isEmpty());
    }
}

// The argument after the script becomes $0, the importer's path. exec replaces the shell with the
// importer, so the status checked is the importer's own.
TEST_F(ImporterToolTest, RefusesAPathThatIsNotUtf8)
{
    // QProcess only passes text; the shell passes the raw bytes 0xFF 0xFE.
    const Outcome result = run(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '\\377\\376.pdf')\""), importer()},
                           dir.path());
    EXPECT_EQ(result.status, 15) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains("Could not get path: \xff\xfe.pdf")) << result.err.toStdString();
}

TEST_F(ImporterToolTest, WritesNothingButTheTextOnStandardOutput)
{
    // No trailing newline, no byte-order mark: the bytes of the text, exactly.
    const QByteArray text = QStringLiteral("Zoë’s naïve résumé — 東京 🐟").toUtf8();
    write(QStringLiteral("résumé.txt"), text);
    // A relative path counts from the working folder.
    const Outcome result = run(importer(), {QStringLiteral("résumé.txt")}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, text);

    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    const Outcome failure = run(importer(), {missing});
    EXPECT_EQ(failure.status, 5);
    EXPECT_TRUE(failure.out.isEmpty());
    EXPECT_TRUE(failure.err.contains("Could not get text content of file: file://" + QFile::encodeName(missing)))
        << failure.err.toStdString();
}

TEST_F(ImporterToolTest, DeliversALargeTextWholeThroughAPipe)
{
    const QByteArray text = largeText();
    const Outcome result = run(importer(), {write(QStringLiteral("large.txt"), text)});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.size(), text.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(result.out == text);
}

TEST_F(ImporterToolTest, WaitsForASlowReaderOfANonBlockingPipe)
{
    const QByteArray text = largeText();
    const QString path = write(QStringLiteral("large.txt"), text);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // A small non-blocking pipe: the importer meets EAGAIN long before it is done.
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    // O_NONBLOCK belongs to the open pipe end, not to the descriptor number, so the importer's
    // duplicate shares it. The read end is separate and still blocks, which lets the loop below
    // wait for data.
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const pid_t pid = spawnImporter(path, fds[1]);
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    QByteArray out;
    char buffer[4096];
    // End of file comes only when no write end is left open: the parent's was closed above, the
    // importer's closes when it exits. Had the parent kept its own, the last read would block
    // forever.
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            out.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    // Waiting has to come after the reading: with the small pipe full and nobody emptying it, the
    // importer could not finish.
    const int status = waitForExit(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Any byte dropped or written twice around an EAGAIN makes this fail; the message gives sizes
    // instead of the contents.
    EXPECT_TRUE(out == text) << out.size() << " of " << text.size() << " bytes";
}

// The read end is closed before the importer starts, so even this short text meets a broken pipe
// on its first write. With SIGPIPE at its default action that write would kill the process, and
// WIFEXITED would be false, unless the importer deals with the signal itself. It must exit with 5,
// as for a file it cannot read.
TEST_F(ImporterToolTest, ReportsAReaderThatWentAwayWithAStatusNotASignal)
{
    const QString path = write(QStringLiteral("letter.pdf"), TextFixtures::pdf({pdfText}));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    const pid_t pid = spawnImporter(path, fds[1]);
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    const int status = waitForExit(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 5);
}
