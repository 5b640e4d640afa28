/*
 * Runs small real scripts through the script class and checks the exit status, error or log text
 * that comes back, then checks its archives, equality and interpreter table. The tests that run
 * something build a Workspace first: it points HOME at an empty folder and supplies a temporary
 * folder inside a directory of the test's own. Scripts report what they saw by writing a result
 * file there, which the test reads once the call has returned. A returned status means that the
 * script ran to its own end, whatever the number; an empty optional means that the error tells why
 * it did not. HOME is shared by the whole process, so tests must not rely on it being fresh.
 */
#include "ScriptTestSupport.h"

#include "model/scripts/Registration.h"
#include "model/scripts/ShellScript.h"

#include "platform/system/UserAccount.h"

#include <QDir>
#include <QFileInfo>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

using scripttest::LogCapture;
using scripttest::readFile;
using scripttest::writeFile;
using Script = ComVantorel_FerloShellScript;

namespace {

// Owner bits only. writeFile sets them after it has closed the file, and that order matters: Linux
// refuses to execute a file that is still open for writing.
constexpr auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Login shells read the user's profile, which on a developer's machine may
// take seconds; the scripts here run with an empty home of their own.
void useEmptyHome()
{
    // Static, so the folder lasts until the process ends and HOME never points at a removed
    // directory between tests. Anything a script leaves in its home is therefore visible to later
    // tests too.
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
}

// A temporary folder for one test, with the injected temporary folder of
// the scripts inside it.
struct Workspace {
    // HOME is set here, before a test can start a script, because a child process takes its
    // environment from this process when it starts.
    Workspace() { useEmptyHome(); }
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QString tempRoot() const
    {
        // Kept apart from the test's own files in the same directory, so that tempRootIsEmpty()
        // can tell what a run left behind. mkpath also succeeds for a folder that exists, so this
        // may be called again and again.
        const QString root = path(QStringLiteral("tmp"));
        QDir().mkpath(root);
        return root;
    }
    Script::ExecutionOptions options() const
    {
        // Only the temporary folder is set; the other options, such as the timeout, keep their
        // defaults unless a test changes them.
        Script::ExecutionOptions options;
        options.temporaryDirectory = tempRoot();
        return options;
    }
    // QDir leaves out dot files unless Hidden is given, so without that flag a leftover hidden
    // file would go unnoticed.
    bool tempRootIsEmpty() const { return QDir(tempRoot()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

// Single quotes for a shell word (the paths of QTemporaryDir hold none).
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Waits until process `pid` has ended (a zombie counts as ended), for at most
// ten seconds; the kernel reports the end, so there is no sleeping.
bool processEnds(pid_t pid)
{
    // A pidfd works for processes that are not children of this one, which waitpid does not. That
    // is needed for a process started by a script.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH means that no such process exists, so it has ended and been reaped already. Any other
    // failure says nothing about the process and counts as not ended.
    if (fd < 0)
        return errno == ESRCH;
    pollfd entry{fd, POLLIN, 0};
    // A pidfd becomes readable when its process terminates. The result is 1 then, 0 after the ten
    // seconds and -1 on an error, and only 1 counts as ended.
    const int ready = ::poll(&entry, 1, 10000);
    ::close(fd);
    return ready == 1;
}

} // namespace

// Each case gets its own workspace and log capture, so the header count and the empty-folder check
// concern that one run. A non-zero status is still an answer: the error is only used to explain an
// empty optional.
TEST(ShellScript, EmbeddedScriptsAnswerTheirExitStatusAndLogTheirOutputInDebugMode)
{
    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* output;
    };
    // A script without output still logs both marker lines. For "exit 3" the text between them is
    // empty, which leaves a lone tab on its line. The last case has an empty expected text, which
    // any log contains, so it rests on the status and on the header count.
    const Case cases[] = {
        // The log shows the output's lines as continuation lines, each after a tab.
        {"success with output", "echo hello\nexit 0\n", 0, "== script output ==\n\thello\n"},
        {"non-zero exit", "exit 3\n", 3, "== script output ==\n\t\n\t== End script output =="},
        {"output on standard error", "echo oops >&2\necho after\nexit 1\n", 1, "oops\n\tafter\n"},
        {"last command decides", "false\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace workspace;
        LogCapture log;
        platform::Error error;
        const Script script(QStringLiteral("/bin/bash"), c.script);
        const std::optional<int> status = script.executeWithArguments({QStringLiteral("/x")}, &error,
                                                                      workspace.options());
        ASSERT_TRUE(status) << error.toString().toStdString();
        EXPECT_EQ(*status, c.status);
        // Compares a part of the log, since other lines may surround the output. For "oops" and
        // "after" it also shows that standard error and standard output land in one block in the
        // order they were written.
        EXPECT_TRUE(log.text().contains(QString::fromUtf8(c.output))) << log.text().toStdString();
        EXPECT_EQ(log.count(QStringLiteral("DEBUG: == script output ==")), 1);
        EXPECT_TRUE(workspace.tempRootIsEmpty());
    }
}

TEST(ShellScript, OutputIsNeitherCollectedNorLoggedOutsideDebugMode)
{
    Workspace workspace;
    // Passing false turns debug mode off for this capture; the default would turn it on and the
    // output would be logged.
    LogCapture log(false);
    platform::Error error;
    const auto status = Script(QStringLiteral("/bin/sh"), "echo secret; echo other >&2\n")
                            .executeWithArguments({}, &error, workspace.options());
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(log.text().contains(QStringLiteral("secret")));
}

// Every script writes the number of arguments it got, a newline and the first argument. A path
// that was split at its blanks would change the count, and one that was expanded by a shell would
// change the text.
TEST(ShellScript, TheFilePathReachesEveryInterpreterIntactAsOneArgument)
{
    struct Case {
        const char* shell;
        const char* script; // RESULT stands for the result file (its path needs no escaping in double quotes)
    };
    const Case cases[] = {
        {"/bin/bash", "printf '%s\\n%s' \"$#\" \"$1\" > RESULT\n"},
        {"/bin/sh", "printf '%s\\n%s' \"$#\" \"$1\" > RESULT\n"},
        {"/usr/bin/perl", "open(my $f, '>', RESULT) or die; print $f scalar(@ARGV) . \"\\n\" . $ARGV[0]; close $f;\n"},
        {"/usr/bin/python3", "import sys\nopen(RESULT, 'w').write(str(len(sys.argv) - 1) + '\\n' + sys.argv[1])\n"},
        {"/usr/bin/awk", "BEGIN { printf \"%d\\n%s\", ARGC - 1, ARGV[1] > RESULT }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        // An interpreter that this machine lacks is passed over without failing the test.
        if (!QFileInfo::exists(QString::fromLatin1(c.shell)))
            continue;
        Workspace workspace;
        const QString result = workspace.path(QStringLiteral("result"));
        // Holds blanks, both kinds of quotes, a variable, a command substitution and shell
        // operators. The file is never created, as only its path is handed over.
        const QString file = workspace.path(QStringLiteral("a b \"c\" 'd' $HOME `x` ;|*.txt"));
        // The double quotes added here make the result path a string in all five languages, so one
        // replacement serves every script.
        const QString scriptText =
            QString::fromUtf8(c.script).replace(QStringLiteral("RESULT"), QLatin1Char('"') + result + QLatin1Char('"'));
        platform::Error error;
        const auto status = Script(QString::fromLatin1(c.shell), scriptText.toUtf8())
                                .executeWithArguments({file}, &error, workspace.options());
        ASSERT_TRUE(status) << error.toString().toStdString();
        EXPECT_EQ(*status, 0);
        // The leading 1 is the argument count. The scripts write no newline after the path, so the
        // comparison covers the file to its last byte.
        EXPECT_EQ(QString::fromUtf8(readFile(result)), QStringLiteral("1\n") + file);
    }
}

TEST(ShellScript, InterpretersGetTheArgumentsOfTheirTableEntryBeforeTheScript)
{
    Workspace workspace;
    const QString result = workspace.path(QStringLiteral("arguments"));
    const QByteArray recorder =
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + quoted(result).toUtf8() + "\n";
    // The blank in the name shows that the script path, too, is passed as one argument.
    const QString scriptPath = workspace.path(QStringLiteral("script file"));
    ASSERT_TRUE(writeFile(scriptPath, recorder, executable));
    struct Case {
        const char* interpreter; // a recorder under this name, or "" for none
        QStringList expected;
    };
    const QString arg = QStringLiteral("/w/the file");
    const Case cases[] = {
        {"zsh", {QStringLiteral("-l"), scriptPath, arg}},
        {"bash", {QStringLiteral("-l"), scriptPath, arg}},
        {"awk", {QStringLiteral("-f"), scriptPath, arg}},
        {"gawk", {QStringLiteral("-f"), scriptPath, arg}},
        {"perl", {scriptPath, arg}},
        {"python3", {scriptPath, arg}},
        {"fish", {scriptPath, arg}}, // not in the table
        {"", {arg}},                 // the script file runs itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interpreter);
        QString interpreter;
        if (*c.interpreter) {
            QDir().mkpath(workspace.path(QStringLiteral("bin")));
            interpreter = workspace.path(QStringLiteral("bin/") + QString::fromLatin1(c.interpreter));
            QFile::remove(interpreter);
            ASSERT_TRUE(writeFile(interpreter, recorder, executable));
        }
        platform::Error error;
        // With an empty interpreter the script file is started directly through its "#!" line. The
        // recorder then sees only the real argument, without the script path before it.
        const auto status = Script::executeScript(scriptPath, interpreter, {arg}, &error);
        ASSERT_TRUE(status) << error.toString().toStdString();
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(QString::fromUtf8(readFile(result)), c.expected.join(u'\n') + u'\n');
    }
}

TEST(ShellScript, TheEmbeddedScriptIsAPrivateFileThatIsRemovedAfterwards)
{
    Workspace workspace;
    const QString result = workspace.path(QStringLiteral("result"));
    // The script has to inspect itself through $0 while it runs, because its file is gone once the
    // call returns. It writes the octal modes of the file and of the folder holding it, then
    // appends the file's name.
    const QByteArray text = "stat -c '%a' \"$0\" \"$(dirname \"$0\")\" > " + quoted(result).toUtf8()
        + "\nbasename \"$0\" >> " + quoted(result).toUtf8() + "\n";
    platform::Error error;
    const auto status =
        Script(QStringLiteral("/bin/bash"), text).executeWithArguments({}, &error, workspace.options());
    ASSERT_TRUE(status) << error.toString().toStdString();
    EXPECT_EQ(*status, 0);
    // Both modes are 700: neither the group nor others can read the script or enter its folder.
    EXPECT_EQ(readFile(result), "700\n700\nferloscript.sh\n");
    EXPECT_TRUE(workspace.tempRootIsEmpty());
}

TEST(ShellScript, AScriptWithoutShellRunsWithBashAndKeepsItsValue)
{
    Workspace workspace;
    Script script;
    // A new Script starts with a default shell, so the shell must be cleared explicitly to reach
    // the fallback.
    script.setShell(QString());
    // The test command is the script's last one and so decides the status: it gives 0 only where
    // BASH_VERSION is set, which bash does itself.
    script.setScriptData("[ -n \"$BASH_VERSION\" ]\n");
    const QString before = script.description();
    platform::Error error;
    const auto status = script.executeWithArguments({}, &error, workspace.options());
    ASSERT_TRUE(status) << error.toString().toStdString();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(script.description(), before); // running never changes the rule's signature
}

// Covers failures before the start and a death by signal. In each of them the optional stays
// empty, so a caller cannot take the failure for a script that answered "no" with a non-zero
// status.
TEST(ShellScript, ScriptsThatCannotRunAreErrorsNotAnswers)
{
    Workspace workspace;
    // A plain file in the place of a folder makes creating anything below it fail for root as
    // well, unlike missing permissions.
    const QString notAFolder = workspace.path(QStringLiteral("plain file"));
    ASSERT_TRUE(writeFile(notAFolder, "x"));
    const QString notExecutable = workspace.path(QStringLiteral("not executable.sh"));
    ASSERT_TRUE(writeFile(notExecutable, "#!/bin/sh\nexit 0\n", QFile::ReadOwner | QFile::WriteOwner));
    struct Case {
        const char* name;
        QString shell;
        QString temporaryDirectory; // empty: the workspace's
        QString scriptFile;         // run as a file without interpreter instead
        long long code;
        const char* logLine;
    };
    // The first four cases fail before any script text runs. Only the last reaches "kill -KILL
    // $$", where the shell ends itself. A shell would report that as 128 + 9 = 137, but here it
    // must be an error of its own kind and not a status.
    const Case cases[] = {
        {"missing interpreter", QStringLiteral("/no/such/zsh"), {}, {}, Script::ErrorCouldNotRun,
         "Exception caught while executing shell script"},
        {"temporary folder is a file", QStringLiteral("/bin/sh"), notAFolder, {}, Script::ErrorCouldNotRun,
         "Could not write script out to temp file"},
        {"temporary folder missing", QStringLiteral("/bin/sh"), workspace.path(QStringLiteral("gone")), {},
         Script::ErrorCouldNotRun, "Could not write script out to temp file"},
        {"script file not executable", {}, {}, notExecutable, Script::ErrorCouldNotRun,
         "Exception caught while executing shell script"},
        {"ended by a signal", QStringLiteral("/bin/bash"), {}, {}, Script::ErrorEndedBySignal, "signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Debug mode is off, so the expected lines must be logged in normal use as well.
        LogCapture log(false);
        Script::ExecutionOptions options = workspace.options();
        if (!c.temporaryDirectory.isEmpty())
            options.temporaryDirectory = c.temporaryDirectory;
        platform::Error error;
        // A case with a script file goes through the static call without an interpreter; the
        // others embed the script text and need the temporary folder.
        const std::optional<int> status = c.scriptFile.isEmpty()
            ? Script(c.shell, "kill -KILL $$\n").executeWithArguments({QStringLiteral("/x")}, &error, options)
            : Script::executeScript(c.scriptFile, QString(), {QStringLiteral("/x")}, &error, options);
        // The streamed *status is evaluated only if the expectation fails, and in that case the
        // optional does hold a value.
        EXPECT_FALSE(status) << *status;
        EXPECT_EQ(error.domain, Script::errorDomain());
        EXPECT_EQ(error.code, c.code) << error.toString().toStdString();
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_TRUE(log.text().contains(QString::fromUtf8(c.logLine))) << log.text().toStdString();
        EXPECT_TRUE(workspace.tempRootIsEmpty());
    }
}

TEST(ShellScript, AReadOnlyTemporaryFolderIsAnError)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the other set-up failures cover it";
    Workspace workspace;
    const QString readOnly = workspace.path(QStringLiteral("read-only"));
    QDir().mkpath(readOnly);
    // Read and execute without write lets the folder be entered and listed, but nothing can be
    // created in it.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    Script::ExecutionOptions options;
    options.temporaryDirectory = readOnly;
    platform::Error error;
    EXPECT_FALSE(Script(QStringLiteral("/bin/sh"), "exit 0\n").executeWithArguments({}, &error, options));
    EXPECT_EQ(error.code, Script::ErrorCouldNotRun);
    // The expectations above are not fatal, so this line is reached and the permission given back
    // even when they fail.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ShellScript, AScriptThatOutlivesItsTimeoutIsKilledWithWhatItStarted)
{
    Workspace workspace;
    LogCapture log(false);
    const QString pidFile = workspace.path(QStringLiteral("pid"));
    // Starts two sleepers: one in the background, whose process id is recorded, and one that
    // replaces bash through exec. Killing only the process that was started directly would leave
    // the background one alive. Both sleep 30 seconds, longer than the 3 of the timeout and the 10
    // of processEnds() together, so the child cannot pass the check by simply finishing.
    const QByteArray text = "sleep 30 &\necho $! > " + quoted(pidFile).toUtf8() + "\nexec sleep 30\n";
    Script::ExecutionOptions options = workspace.options();
    options.timeoutSeconds = 3; // room for a slow start on a loaded machine
    platform::Error error;
    const auto status = Script(QStringLiteral("/bin/bash"), text).executeWithArguments({}, &error, options);
    EXPECT_FALSE(status);
    EXPECT_EQ(error.domain, Script::errorDomain());
    EXPECT_EQ(error.code, Script::ErrorTimedOut);
    EXPECT_TRUE(error.description.contains(QStringLiteral("within 3 seconds"))) << error.description.toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("was killed")));
    // echo adds a newline, which trimmed() removes. If the file was never written, readFile gives
    // "<missing>", toInt gives 0 and the next check stops the test before it waits for a wrong
    // process.
    const pid_t child = readFile(pidFile).trimmed().toInt();
    ASSERT_GT(child, 0) << "the script did not start within its time limit";
    EXPECT_TRUE(processEnds(child));
    EXPECT_TRUE(workspace.tempRootIsEmpty());
}

TEST(ShellScript, KeyedArchivesRoundTripAndKeepUnsetFieldsUnset)
{
    // The classes must be registered before the first archive is made or read, including the
    // forged one below.
    ferloRegisterScriptClasses();
    // Archives an object without fields under the script's class name and decodes it as a Script.
    // This yields one whose fields are unset, which the default constructor does not, since it
    // fills in a shell.
    const auto decodedEmpty = [] {
        platform::Error error;
        const platform::Value value = scripttest::roundTrip(std::make_shared<scripttest::Forged>(
                                                                Script::archivedClassName(), platform::Dictionary()),
                                                            {Script::archivedClassName()}, &error);
        return value.as<Script>();
    }();
    ASSERT_TRUE(decodedEmpty);
    // The second script's length is given because a zero byte would otherwise end the data at
    // once. The 9 bytes are the leading zero, the six letters, 0xff and the literal's own
    // terminating zero.
    const std::shared_ptr<Script> scripts[] = {
        std::make_shared<Script>(QStringLiteral("/bin/bash"), "echo \"$1\"\n\xE2\x9C\x93\n"),
        std::make_shared<Script>(QStringLiteral("/usr/bin/python3"), QByteArray("\0binary\xff", 9)),
        std::make_shared<Script>(QStringLiteral(""), QByteArray("")),
        decodedEmpty,
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script->description().toStdString());
        platform::Error error;
        QByteArray first;
        const auto back = scripttest::roundTrip(script, {Script::archivedClassName()}, &error, &first).as<Script>();
        ASSERT_TRUE(back) << error.toString().toStdString();
        EXPECT_TRUE(back->isEqual(*script));
        EXPECT_EQ(back->hash(), script->hash());
        EXPECT_EQ(back->scriptData(), script->scriptData());
        QByteArray second;
        scripttest::roundTrip(back, {Script::archivedClassName()}, &error, &second);
        // Comparing bytes catches what isEqual may not, such as an unset field that is written as
        // an empty one the second time.
        EXPECT_EQ(second, first); // what was decoded is written again byte for byte
    }
    // Unset and empty are told apart.
    EXPECT_FALSE(decodedEmpty->isEqual(*scripts[2]));
    EXPECT_EQ(decodedEmpty->description(), QStringLiteral("(null):d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(ShellScript, DamagedArchivesAreRefused)
{
    ferloRegisterScriptClasses();
    const QString name = Script::archivedClassName();
    // Each forgery gives a field the wrong type: a number as the shell, text as the script and an
    // array as the script. The second has a sound shell, so one bad field must be enough to refuse
    // the whole object.
    const platform::Dictionary forgeries[] = {
        {{"shell", platform::Value(42)}},
        {{"shell", "/bin/sh"}, {"script", "text instead of data"}},
        {{"script", platform::Array{QByteArray("x")}}},
    };
    for (const auto& fields : forgeries) {
        platform::Error error;
        const platform::Value value =
            scripttest::roundTrip(std::make_shared<scripttest::Forged>(name, fields), {name}, &error);
        EXPECT_TRUE(value.isNull()) << value.description().toStdString();
        EXPECT_TRUE(error.isSet());
    }
    // A sound archive cut short, and one whose class is not allowed.
    QByteArray archive = platform::KeyedArchiver::archivedData(
        std::make_shared<Script>(QStringLiteral("/bin/sh"), "exit 0\n"));
    platform::Error error;
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(archive.left(archive.size() - 9), {name}, &error).isNull());
    EXPECT_TRUE(error.isSet());
    // Cleared so that the last check cannot pass on the error left by the truncated archive.
    error = {};
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(archive, {QStringLiteral("NSString")}, &error).isNull());
    EXPECT_TRUE(error.isSet());
}

TEST(ShellScript, IdentityCopiesAndGoldenDescriptions)
{
    const Script script(QStringLiteral("/bin/bash"), "echo hi\n");
    // These texts enter rule signatures: a change re-runs every rule's actions.
    EXPECT_EQ(script.description(), QStringLiteral("/bin/bash:9a312c9d8b035b8c2da417b451f8f92d"));
    EXPECT_EQ(script.signature(), script.description());
    EXPECT_EQ(Script(QStringLiteral("/bin/sh"), QByteArray()).description(),
              QStringLiteral("/bin/sh:d41d8cd98f00b204e9800998ecf8427e"));

    const auto copy = std::dynamic_pointer_cast<Script>(script.copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(script));
    EXPECT_EQ(copy->hash(), script.hash());
    // Changing the copy must leave the original alone, which the scriptText() check below
    // confirms.
    copy->setScriptData("echo ho\n");
    EXPECT_FALSE(copy->isEqual(script));
    EXPECT_EQ(script.scriptText(), QStringLiteral("echo hi\n"));
    EXPECT_FALSE(Script(QStringLiteral("/bin/sh"), "echo hi\n").isEqual(script));
    EXPECT_EQ(script.ferloSearchText(), QStringLiteral("echo hi\n"));
}

TEST(ShellScript, ValidityAndTheDefaultShell)
{
    EXPECT_TRUE(Script(QStringLiteral("/bin/sh"), {}).isValid());
    EXPECT_FALSE(Script(QStringLiteral("/no/such/shell"), {}).isValid());
    // A script without a shell is not valid, although executeWithArguments() would run it with
    // bash.
    EXPECT_FALSE(Script(QString(), {}).isValid());

    const Script fresh;
    // The login shell differs between machines, so the expected default is worked out here. It
    // counts as usable if the last part of its path, "zsh" for "/usr/bin/zsh", is a key of the
    // table and the file is executable; otherwise the default is /bin/bash.
    const QString login = platform::UserAccount::loginShell();
    const bool loginUsable = Script::scriptInterpreterTable().contains(login.section(u'/', -1))
        && QFileInfo(login).isExecutable();
    EXPECT_EQ(fresh.shell(), loginUsable ? login : QStringLiteral("/bin/bash"));
    EXPECT_TRUE(fresh.scriptData().isEmpty());
}

TEST(ShellScript, TheInterpreterTableHoldsWhatTheEditorShows)
{
    const platform::Dictionary table = Script::scriptInterpreterTable();
    struct Row {
        const char* key;
        const char* name;
        const char* firstArgument; // "" when the entry has none
        const char* fileFlag;
        const char* extra;
    };
    // Several keys share one name: "sh" and "dash" carry the values of "bash", and the awk
    // variants those of "awk".
    const Row rows[] = {
        {"bash", "bash", "$1", "", "-l"},       {"sh", "bash", "$1", "", "-l"},
        {"dash", "bash", "$1", "", "-l"},       {"csh", "csh", "", "", ""},
        {"tcsh", "csh", "", "", ""},            {"zsh", "zsh", "", "", "-l"},
        {"ksh", "ksh", "", "", ""},             {"awk", "awk", "ARGV[1]", "-f", ""},
        {"gawk", "awk", "ARGV[1]", "-f", ""},   {"nawk", "awk", "ARGV[1]", "-f", ""},
        {"mawk", "awk", "ARGV[1]", "-f", ""},   {"perl", "perl", "$ARGV[0]", "", ""},
        {"php", "php", "$argv[1]", "", ""},     {"python", "python", "sys.argv[1]", "", ""},
        {"python3", "python", "sys.argv[1]", "", ""}, {"ruby", "ruby", "ARGV[0]", "", ""},
    };
    // Together with the loop this pins the whole set of keys: an interpreter added to the table
    // fails here until it has a row too.
    EXPECT_EQ(table.count(), static_cast<qsizetype>(std::size(rows)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const platform::Dictionary entry = table.value(QString::fromLatin1(row.key)).toDictionary();
        EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QString::fromLatin1(row.name));
        EXPECT_EQ(entry.value(QStringLiteral("firstArgumentDescription")).toString(),
                  QString::fromLatin1(row.firstArgument));
        EXPECT_EQ(entry.value(QStringLiteral("executeFileFlag")).toString(), QString::fromLatin1(row.fileFlag));
        EXPECT_EQ(entry.value(QStringLiteral("extraArguments")).toArray().at(0).toString(),
                  QString::fromLatin1(row.extra));
    }
    // The key must be absent, not merely empty.
    EXPECT_FALSE(table.value(QStringLiteral("perl")).toDictionary().contains(QStringLiteral("executeCommandFlag")));
    EXPECT_EQ(table.value(QStringLiteral("ruby")).toDictionary().value(QStringLiteral("fileExtension")).toString(),
              QStringLiteral("rb"));
    // What one caller changes, the next does not see.
    table.value(QStringLiteral("bash")).toDictionary().setValue(QStringLiteral("extraArguments"), platform::Array());
    // The change was made to "bash" and the check reads "sh" from a newly fetched table, so it
    // would also catch an entry that the two names share.
    EXPECT_EQ(Script::scriptInterpreterTable().value(QStringLiteral("sh")).toDictionary()
                  .value(QStringLiteral("extraArguments")).toArray().count(), 1);

    // Found interpreters exist and are named by the table.
    bool sawBash = false;
    for (const auto& [name, path] : Script::installedInterpreters()) {
        EXPECT_TRUE(table.contains(name));
        EXPECT_TRUE(QFileInfo(path).isExecutable()) << path.toStdString();
        sawBash = sawBash || name == QLatin1String("bash");
    }
    // bash must be among the interpreters found, and other tests here start /bin/bash directly.
    EXPECT_TRUE(sawBash);
}
