// The real program over a Downloads folder as users have them: names that are
// not text, control characters, the longest names, two spellings of one
// visible name, links that go nowhere or round, pipes and sockets, files it
// may not read, a folder it may not enter, a file that vanishes before its
// turn, a huge sparse file and one still being written. Ordinary rules file
// them away; each item is handled or left where it was with a line in the
// log, none is lost or doubled, and the pass ends well.

#include "tests/worker/WorkerProgramFixture.h"

#include "model/actions/AddTagsAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/files/TrashFolder.h"
#include "model/tokens/FilenameFormatToken.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileAnnotations.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

using platform::Value;
using namespace ferlotest;

namespace {

// How make() builds an item. Except for the empty one, files of each kind hold their own name as
// text; unreadable gets mode 0, busy stays open for writing, and sparse is stretched to 2 GiB with
// a hole. A locked folder has mode 0600: its names can be listed, but nothing in it can be opened.
enum class Kind { file, empty, unreadable, sparse, busy, link, fifo, socket, folder, lockedFolder };

// Where an item is after the pass: moved into PDFs, left in the Inbox, in the
// Trash, renamed in the Inbox ("Photo " before its name), or gone.
enum class Ends { pdfs, inbox, trash, renamed, gone, invoices };

// One row of the table. The name is kept as bytes because not every name here survives a QString.
// An empty `logged` means no log line is checked for the item; `linkTarget` counts only for
// Kind::link.
struct OddItem {
    const char* label;
    QByteArray name;
    Kind kind;
    Ends ends;
    QByteArray logged = {}; // a line of the log naming why it was left alone
    QByteArray linkTarget = {};
};

// In UTF-8, 0xE9 opens a three-byte sequence, and the dot after it cannot continue one, so the
// name does not decode.
const QByteArray notUtf8 = "caf\xe9.pdf";
// 251 + 4 = 255 bytes, the longest name the usual Linux file systems take. Moving keeps the name,
// so it still fits in PDFs.
const QByteArray longPdf = QByteArray(251, 'x') + ".pdf";
// 4 + 247 + 4 = 255 bytes as well, but "Photo " would add 6 and make 261, so the rename cannot be
// done and the item has to stay.
const QByteArray longPhoto = "IMG_" + QByteArray(247, '7') + ".jpg";

// Names must differ, since files are created with O_EXCL, and there can be just one busy item and
// one socket, as the fixture keeps one descriptor for each. The test counts on a-remover.txt being
// acted on before zz-vanishes.pdf has its turn; otherwise the latter would be filed instead of
// gone.
const QList<OddItem> oddItems = {
    {"plain", "report.pdf", Kind::file, Ends::pdfs},
    {"found by its text", "invoice 42.txt", Kind::file, Ends::invoices},
    {"FIFO read for its text", "pipe.txt", Kind::fifo, Ends::inbox, "Inbox/pipe.txt: "},
    {"unreadable read for its text", "secret.txt", Kind::unreadable, Ends::inbox, "Inbox/secret.txt: "},
    {"not UTF-8", notUtf8, Kind::file, Ends::inbox, "its name is not valid UTF-8"},
    {"newline", "two\nlines.pdf", Kind::file, Ends::pdfs},
    {"backslash", "back\\slash.pdf", Kind::file, Ends::pdfs},
    {"leading dash", "-rf.pdf", Kind::file, Ends::pdfs},
    {"leading dot, hidden items not scanned", ".hidden.pdf", Kind::file, Ends::inbox},
    {"255 bytes", longPdf, Kind::file, Ends::pdfs},
    {"renamed beyond 255 bytes", longPhoto, Kind::file, Ends::inbox, "longer than 255 bytes"},
    {"renamed", "IMG_0001.jpg", Kind::file, Ends::renamed},
    {"NFC", "Caf\xc3\xa9 menu.pdf", Kind::file, Ends::pdfs},
    {"NFD", "Cafe\xcc\x81 menu.pdf", Kind::file, Ends::pdfs},
    // Noted where they lie: each keeps a record of its own in the database.
    {"NFC, noted", "Caf\xc3\xa9.note", Kind::file, Ends::inbox},
    {"NFD, noted", "Cafe\xcc\x81.note", Kind::file, Ends::inbox},
    {"newline, noted", "two\nlines.note", Kind::file, Ends::inbox},
    {"link to a file", "link.pdf", Kind::link, Ends::pdfs, {}, "report-target.txt"},
    {"link target", "report-target.txt", Kind::file, Ends::inbox},
    {"dangling link", "dangling.pdf", Kind::link, Ends::pdfs, {}, "nowhere.pdf"},
    {"link loop", "loop.pdf", Kind::link, Ends::pdfs, {}, "loop.pdf"},
    {"FIFO", "pipe.pdf", Kind::fifo, Ends::pdfs},
    {"socket", "socket.pdf", Kind::socket, Ends::pdfs},
    {"zero bytes", "empty.pdf", Kind::empty, Ends::pdfs},
    {"unreadable", "secret.pdf", Kind::unreadable, Ends::pdfs},
    {"folder entered", "dir-open", Kind::folder, Ends::inbox},
    {"locked folder", "dir-locked", Kind::lockedFolder, Ends::inbox, "Inbox/dir-locked: Permission denied"},
    {"remover", "a-remover.txt", Kind::file, Ends::inbox},
    {"vanishes before its turn", "zz-vanishes.pdf", Kind::file, Ends::gone},
    {"sparse 2 GiB", "movie.mkv", Kind::sparse, Ends::inbox},
    {"sparse 2 GiB read for its text, within the read limits", "huge.log", Kind::sparse, Ends::inbox},
    {"being written", "busy.pdf", Kind::busy, Ends::inbox},
    {"temporary", "old.tmp", Kind::file, Ends::trash},
};

// Inside the two folders.
const QByteArray openInner = "dir-open/deep.pdf";
const QByteArray lockedInner = "dir-locked/inner.pdf";

// Tries the same capability drop as runWorkerWithoutOverride() on the harmless `true`. Any other
// result than 0 means the drop cannot be relied on here.
bool runsWithoutOverride()
{
    return ferlotest::runProgram(QStringLiteral("setpriv"),
                                 {QStringLiteral("--bounding-set"), QStringLiteral("-dac_override,-dac_read_search"),
                                  QStringLiteral("true")})
           == 0;
}

// A test makes its items, saves the rules, starts the scheduler, runs the worker and then compares
// what tree() finds in each folder. The items are made and looked up by their native bytes, so
// that a wrong decoding in the worker cannot be hidden by the same one here.
class OddDownloadsTest : public WorkerProgramTest {
protected:
    // Runs after either test, also one that ended early: -1 marks a descriptor that is not open,
    // and the results of chmod and unlink are ignored because the item may not exist. The locked
    // folder gets its search permission back first, as an ordinary user could not delete inner.pdf
    // without it.
    void TearDown() override
    {
        if (writer_ >= 0)
            ::close(writer_);
        if (socket_ >= 0)
            ::close(socket_);
        ::chmod(nativeIn(lockedInner.left(lockedInner.indexOf('/'))).constData(), 0755);
        // The temporary folder's removal goes by QString paths, which cannot name it.
        ::unlink(nativeIn(notUtf8).constData());
        WorkerProgramTest::TearDown();
    }

    // Joins bytes, not QStrings: only the folder's path is encoded, and the name is passed on
    // untouched, so "caf\xe9.pdf" reaches the system calls as it is.
    QByteArray nativeIn(const QByteArray& name) const { return QFile::encodeName(watched) + '/' + name; }

    void make(const OddItem& item)
    {
        const QByteArray path = nativeIn(item.name);
        switch (item.kind) {
        case Kind::file:
        case Kind::empty:
        case Kind::unreadable:
        case Kind::busy:
        case Kind::sparse: {
            // O_EXCL makes a name that is already there an error. On a file system that takes the
            // NFC and NFD spellings for one name, the second would fail here instead of silently
            // overwriting the first.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << item.label;
            // The contents are the name itself, which is how "invoice 42.txt" comes to hold the
            // word the Invoices rule searches for, while huge.log holds no such word.
            if (item.kind != Kind::empty) {
                ASSERT_EQ(::write(fd, item.name.constData(), size_t(item.name.size())), item.name.size());
            }
            // ftruncate extends the file to 2,147,483,648 bytes without writing them, so it takes
            // hardly any disk space. The cast to off_t comes before the shift, as 2 << 30 does not
            // fit a 32-bit int.
            if (item.kind == Kind::sparse) {
                ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
            }
            if (item.kind == Kind::busy)
                writer_ = fd; // still open for writing during the pass
            else
                ::close(fd);
            if (item.kind == Kind::unreadable) {
                ASSERT_EQ(::chmod(path.constData(), 0), 0);
            }
            break;
        }
        case Kind::link:
            // The target is stored as given and resolved from the link's own folder: "loop.pdf"
            // leads back to itself, and "nowhere.pdf" to nothing. symlink() needs no existing
            // target, so the link may come before its target in the table.
            ASSERT_EQ(::symlink(item.linkTarget.constData(), path.constData()), 0) << item.label;
            break;
        case Kind::fifo:
            // Nobody opens the pipe for writing, so a plain blocking open for reading would wait
            // forever. A worker that tried to read its text that way would never end its pass.
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
            break;
        case Kind::socket: {
            socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Zeroed, so that the copy below, at most one byte less than sun_path holds, ends in a
            // NUL.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // A relative name: the temporary folder's path may be too long for sun_path.
            const QByteArray relative = item.name;
            ::strncpy(address.sun_path, relative.constData(), sizeof(address.sun_path) - 1);
            const QByteArray here = QDir::currentPath().toLocal8Bit();
            ASSERT_EQ(::chdir(QFile::encodeName(watched).constData()), 0);
            // The result is kept and checked only after the working directory is restored; an
            // assertion in between would leave the whole test process in the watched folder.
            const int bound = ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            ASSERT_EQ(::chdir(here.constData()), 0);
            ASSERT_EQ(bound, 0);
            break;
        }
        case Kind::folder:
        case Kind::lockedFolder: {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            const QByteArray inner = item.kind == Kind::folder ? openInner : lockedInner;
            // Written before the chmod below: without search permission on the folder, an ordinary
            // user could not create the file any more.
            ASSERT_TRUE(writeFile(QFile::decodeName(nativeIn(inner)), "inner"));
            if (item.kind == Kind::lockedFolder) {
                ASSERT_EQ(::chmod(path.constData(), 0600), 0);
            }
            break;
        }
        }
    }

    // Also creates the destination folders and sets `pdfs` and `invoices`, so it must run before
    // anything is written to or looked up in them.
    void saveDownloadsRules()
    {
        ferloRegisterActionClasses();
        pdfs = work + QStringLiteral("/PDFs");
        invoices = work + QStringLiteral("/Invoices");
        ASSERT_TRUE(QDir().mkpath(pdfs));
        ASSERT_TRUE(QDir().mkpath(invoices));
        // Builds a rule of one criterion and one action, so that what happened to an item points
        // to a single rule.
        const auto rule = [](const char* name, platform::PredicatePtr criterion, platform::ObjectPtr action) {
            auto made = ComVantorel_FerloRule::initWithName(QString::fromLatin1(name));
            made->setCriteria(platform::Array{Value(criterion)});
            made->setActions(platform::Array{Value(action)});
            return made;
        };
        const auto op = [](ComVantorel_FerloOperator::Type type) {
            return ComVantorel_FerloOperator(type, ComVantorel_FerloOperator::direct);
        };
        const auto token = [](const char* name) {
            return Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QString::fromLatin1(name)));
        };
        auto enter = std::make_shared<ComVantorel_FerloRecurseAction>();
        auto tag = std::make_shared<ComVantorel_FerloAddTagsAction>();
        tag->setParameter(platform::Array{QStringLiteral("big")});
        auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
        // Gives "Photo IMG_0001.jpg" for IMG_0001.jpg, the name the test looks for in the Inbox.
        rename->setParameter(platform::Array{QStringLiteral("Photo "), token("name"), token("extension")});
        auto trash = std::make_shared<ComVantorel_FerloMoveAction>();
        trash->setParameter(Value(ComVantorel_FerloFolder::trashFolder()));
        auto file = std::make_shared<ComVantorel_FerloMoveAction>();
        file->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(pdfs)));
        auto fileInvoice = std::make_shared<ComVantorel_FerloMoveAction>();
        fileInvoice->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(invoices)));
        // No name in the table fits two of the rules that go by name or extension. The last two
        // look at text and size instead: huge.log is searched for "invoice" in vain and, at 2 GiB,
        // is above the 1 GiB limit of Big, so it is tagged where it lies.
        saveRules({countingRule(QStringLiteral("a-remover.txt"), QStringLiteral("Remover"),
                                platform::Dictionary{{QStringLiteral("remove"),
                                                      QFile::decodeName(nativeIn("zz-vanishes.pdf"))}}),
                   rule("Notes", ruletest::leaf("extension", ruletest::equalTo(), QStringLiteral("note")),
                        CountingAction::make(QStringLiteral("Note"), actionLog)),
                   rule("Folders", ruletest::leaf("name", op(ComVantorel_FerloOperator::beginsWith), QStringLiteral("dir-")), enter),
                   rule("Photos", ruletest::leaf("name", op(ComVantorel_FerloOperator::beginsWith), QStringLiteral("IMG_")), rename),
                   rule("Temporary", ruletest::leaf("extension", ruletest::equalTo(), QStringLiteral("tmp")), trash),
                   rule("PDFs", ruletest::leaf("extension", ruletest::equalTo(), QStringLiteral("pdf")), file),
                   // Reads what every other item holds: pipes, unreadable and huge files too.
                   rule("Invoices", ruletest::leaf("textContent", ruletest::custom("containsText:"), QStringLiteral("invoice")),
                        fileInvoice),
                   rule("Big", ruletest::leaf("sizeObject", op(ComVantorel_FerloOperator::greaterThan), Value(qint64(1) << 30)), tag)});
    }

    // The test worker without root's power over permissions, so that what
    // the user may not read or enter stays so.
    int runWorkerWithoutOverride()
    {
        // Root ignores file modes through these two capabilities. Taken out of the bounding set,
        // they are not regained when setpriv executes the worker. An ordinary user does not have
        // them, so the worker is started directly.
        const Ending ending = ::geteuid() != 0
                                  ? runProgram(testWorker, {folder->identifier()})
                                  : runProgram(QStringLiteral("setpriv"), {QStringLiteral("--bounding-set"),
                                                                           QStringLiteral("-dac_override,-dac_read_search"),
                                                                           testWorker, folder->identifier()});
        // A crashed or killed worker gives -1, so it can never pass for an exit code of 0.
        return ending.status == QProcess::NormalExit ? ending.code : -1;
    }

    // Every name below `folder` as bytes, relative, folders included (a
    // QString path cannot name everything a Downloads folder holds).
    static QList<QByteArray> tree(const QString& folder)
    {
        QList<QByteArray> names;
        // A std::function, since the lambda has to call itself. Each level is opened relative to
        // its parent's descriptor, so no path is ever built from the names; a folder that cannot
        // be listed counts as empty.
        const std::function<void(int, const QByteArray&)> walk = [&](int dirFd, const QByteArray& prefix) {
            for (const QByteArray& name : platform::DirectoryEntries::list(dirFd, folder, nullptr).value_or(QList<QByteArray>())) {
                names << prefix + name;
                // What does not open as a directory has already been listed and is simply not
                // descended into. That is why dir-locked/inner.pdf turns up even for a user who
                // may not open it.
                const platform::FileDescriptor inner = platform::DirectoryEntries::openDirectory(dirFd, name, folder, nullptr);
                if (inner.isValid())
                    walk(inner.get(), prefix + name + '/');
            }
        };
        const platform::FileDescriptor root =
            platform::DirectoryEntries::openDirectory(AT_FDCWD, QFile::encodeName(folder), folder, nullptr);
        if (root.isValid())
            walk(root.get(), {});
        return names;
    }

    QByteArray log() const
    {
        QFile file(ComVantorel_FerloCommon::ferloLogFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString pdfs;
    QString invoices;
    // The busy item's descriptor, or -1 when none is open. Whoever closes it must reset it, or
    // TearDown() would close the same number again.
    int writer_ = -1;
    int socket_ = -1;
};

TEST_F(OddDownloadsTest, EveryOddItemIsHandledOrLeftInPlaceWithALogLineAndNothingIsLostOrDoubled)
{
    // With the override in force, root could read secret.txt and enter dir-locked, and their rows
    // would fail. An ordinary user needs no setpriv, so it is not tried then.
    if (::geteuid() == 0 && !runsWithoutOverride())
        GTEST_SKIP() << "setpriv cannot drop the permission override here";
    for (const OddItem& item : oddItems)
        make(item);
    saveDownloadsRules();
    startScheduler();

    ASSERT_EQ(runWorkerWithoutOverride(), 0);
    const QByteArray logged = log();
    // These snapshots serve twice: for the table below, and to show that the second pass changes
    // nothing.
    const QList<QByteArray> inbox = tree(watched);
    const QList<QByteArray> filed = tree(pdfs);
    const QList<QByteArray> trashed = tree(info->homeTrashDirectory());
    for (const OddItem& item : oddItems) {
        SCOPED_TRACE(item.label);
        const auto count = [](const QList<QByteArray>& names, const QByteArray& name) {
            return names.count(name);
        };
        // Each place is counted for each item, so a copy left behind shows up as well as a loss.
        // An item that ends as gone must count 0 everywhere.
        EXPECT_EQ(count(filed, item.name), item.ends == Ends::pdfs ? 1 : 0);
        EXPECT_EQ(count(tree(invoices), item.name), item.ends == Ends::invoices ? 1 : 0);
        EXPECT_EQ(count(inbox, item.name), item.ends == Ends::inbox ? 1 : 0);
        EXPECT_EQ(count(trashed, item.name), item.ends == Ends::trash ? 1 : 0);
        EXPECT_EQ(count(inbox, "Photo " + item.name), item.ends == Ends::renamed ? 1 : 0);
        if (!item.logged.isEmpty()) {
            EXPECT_TRUE(logged.contains(item.logged)) << logged.toStdString();
        }
        // isSymLink() looks at the link and not its target, so it also holds for the dangling link
        // and the loop.
        if (item.kind == Kind::link && item.ends == Ends::pdfs) {
            EXPECT_TRUE(QFileInfo(QFile::decodeName(QFile::encodeName(pdfs) + '/' + item.name)).isSymLink())
                << "the link itself moved";
        }
    }
    // The Folders rule enters dir-open, and the PDFs rule then moves deep.pdf from there straight
    // into PDFs, without its folder.
    EXPECT_EQ(tree(pdfs).count("deep.pdf"), 1) << "the open folder was walked";
    EXPECT_TRUE(inbox.contains(lockedInner)) << "the locked folder is left as it was";
    for (const QByteArray& name : {QByteArrayLiteral("movie.mkv"), QByteArrayLiteral("huge.log")}) {
        const QString path = QFile::decodeName(nativeIn(name));
        EXPECT_EQ(platform::FileAnnotations::tags(path, nullptr).value_or(QStringList()), QStringList{QStringLiteral("big")});
        struct stat attributes {};
        ASSERT_EQ(::lstat(nativeIn(name).constData(), &attributes), 0);
        // st_blocks counts units of 512 bytes: fewer than 1024 is under 512 KiB, while 2 GiB
        // written out would take 4,194,304.
        EXPECT_LT(attributes.st_blocks, 1024) << "still sparse";
    }
    // These three bytes are U+FFFD in UTF-8, which is what an undecodable byte becomes when a name
    // goes through a QString.
    EXPECT_FALSE(logged.contains("\xef\xbf\xbd")) << "no item is named with a replacement character";
    // A line starts with a date or, when it continues an entry, with a tab. "two\nlines.pdf"
    // logged raw would leave a line starting with "lines.pdf", which fits neither.
    const QRegularExpression entry(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d |\\t)"));
    for (const QByteArray& line : logged.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(entry.match(QString::fromUtf8(line)).hasMatch()) << "a name broke a log line: " << line.toStdString();
        }
    }
    for (const QList<QByteArray>& names : {inbox, filed, trashed})
        for (const QByteArray& name : names)
            EXPECT_FALSE(name.contains("\xef\xbf\xbd")) << name.toStdString();

    // A second pass finds the same folder, acts on nothing again and keeps
    // the database readable.
    ASSERT_EQ(runWorkerWithoutOverride(), 0);
    // The lists are compared whole, so an added, missing or renamed item fails, and so does a
    // changed order.
    EXPECT_EQ(tree(watched), inbox);
    EXPECT_EQ(tree(pdfs), filed);
    QFile database(ComVantorel_FerloCommon::dbPathForFolder(*folder));
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    platform::Error error;
    EXPECT_TRUE(platform::PropertyList::read(database.readAll(), &error).isDictionary()) << error.toString().toStdString();
    QFile actions(actionLog);
    ASSERT_TRUE(actions.open(QIODevice::ReadOnly));
    const QByteArray acted = actions.readAll();
    // The action log covers both passes, so a count of 1 means that the second did not act again.
    EXPECT_EQ(acted.count("Remover a-remover.txt\n"), 1);
    // Were the two spellings of Café to share one record, one of them could pass for already
    // handled or be acted on again. The action log writes names raw, so the entry with the newline
    // spans two lines.
    for (const QByteArray& noted : {QByteArray("Caf\xc3\xa9.note"), QByteArray("Cafe\xcc\x81.note"), QByteArray("two\nlines.note")})
        EXPECT_EQ(acted.count("Note " + noted + '\n'), 1) << "acted on once: " << noted.toStdString();

    // Once written, the busy file is filed like any other.
    ::close(writer_);
    writer_ = -1;
    ASSERT_EQ(runWorkerWithoutOverride(), 0);
    EXPECT_EQ(tree(pdfs).count("busy.pdf"), 1);
    EXPECT_EQ(tree(watched).count("busy.pdf"), 0);
}

// A name that really holds U+FFFD is what an undecodable name turns into as a
// QString: filing it must neither take the undecodable file along nor replace
// the one of that spelling already at the destination.
TEST_F(OddDownloadsTest, ANameWithAReplacementCharacterNeverStandsForAnUndecodableOne)
{
    // On disk this differs from notUtf8, but both decode to the same QString, so code that goes by
    // QString paths cannot tell them apart.
    const QByteArray replacement = "caf\xef\xbf\xbd.pdf";
    const auto write = [](const QByteArray& path, const QByteArray& contents) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    saveDownloadsRules();
    // The three files have different contents, so that the checks below show which file stands
    // where, not just that the names exist. The rules are saved first because that creates PDFs.
    ASSERT_TRUE(write(nativeIn(notUtf8), "inbox bytes"));
    ASSERT_TRUE(write(nativeIn(replacement), "real name"));
    ASSERT_TRUE(write(QFile::encodeName(pdfs) + '/' + notUtf8, "filed before"));
    startScheduler();
    ASSERT_EQ(runProgram(testWorker, {folder->identifier()}).code, 0);

    // Just the properly named file has moved. The expected order is that of the bytes: 0xE9 comes
    // before 0xEF.
    EXPECT_EQ(tree(pdfs), (QList<QByteArray>{notUtf8, replacement}));
    QList<QByteArray> inbox = tree(watched);
    // The lock file lies in the watched folder too but is not one of the test's items.
    inbox.removeAll(".ferlolock");
    EXPECT_EQ(inbox, QList<QByteArray>{notUtf8});
    const auto contents = [](const QByteArray& path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(QFile::encodeName(pdfs) + '/' + replacement), "real name");
    // The undecodable names are read through their bytes.
    QFile filedBefore;
    // A QFile opened by path would encode the name anew and miss this file, so it gets a
    // descriptor, which AutoCloseHandle makes it close. The unlink at the end is needed because
    // TearDown() removes only the undecodable file in the watched folder.
    const int fd = ::open((QFile::encodeName(pdfs) + '/' + notUtf8).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(filedBefore.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(filedBefore.readAll(), "filed before");
    ::unlink((QFile::encodeName(pdfs) + '/' + notUtf8).constData());
}

} // namespace
