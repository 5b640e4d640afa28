#include "tests/model/actions/ActionFixture.h"

#include "model/actions/AppleScriptAction.h"
#include "model/actions/AutomatorAction.h"
#include "model/actions/JavaScriptAction.h"
#include "model/actions/ShellScriptAction.h"
#include "model/engine/ActionProcessNotes.h"
#include "model/engine/FileDB.h"
#include "model/files/ScriptConditionEnvironment.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "tests/model/scripts/ScriptTestSupport.h"

using namespace actiontest;
using Action = ComVantorel_FerloAction;
using Token = ComVantorel_FerloMatchToken;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class ScriptActionTest : public ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        scripttest::ensureApplication();
        write(QStringLiteral("w/report.txt"), "text");
        file_ = fileData(path(QStringLiteral("w/report.txt")), path(QStringLiteral("w")));
    }

    // Limits the scripts' run time for the rest of the test.
    void limitRunTime(double seconds)
    {
        ComVantorel_FerloScriptConditionEnvironment::Settings settings;
        settings.execution.timeoutSeconds = seconds;
        environment_ = std::make_unique<ComVantorel_FerloScriptConditionEnvironment>(settings);
    }

    static std::shared_ptr<ComVantorel_FerloJavaScriptAction> javaScript(const QString& body,
                                                                         const Array& outputs = Array())
    {
        auto script = ComVantorel_FerloOSAScript::scriptWithText(
            QStringLiteral("function ferloProcessFile(file, inputs) { %1 }").arg(body), QStringLiteral("JavaScript"));
        EXPECT_TRUE(script) << body.toStdString();
        script->setOutputAttributes(outputs);
        auto action = std::make_shared<ComVantorel_FerloJavaScriptAction>();
        action->setParameter(script);
        return action;
    }

    static std::shared_ptr<ComVantorel_FerloShellScriptAction> shell(const QByteArray& text)
    {
        auto action = std::make_shared<ComVantorel_FerloShellScriptAction>();
        action->setParameter(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), text));
        return action;
    }

    static QStringList trueKeys(const Dictionary& flags)
    {
        QStringList keys;
        for (const QString& key : flags.keys())
            if (flags.value(key).toBool())
                keys << key;
        keys.sort();
        return keys;
    }

    FilePtr file_;
    std::unique_ptr<ComVantorel_FerloScriptConditionEnvironment> environment_;
};

TEST_F(ScriptActionTest, JavaScriptAnswersSteerTheRule)
{
    const QString other = write(QStringLiteral("w/other.txt"), "other");
    const struct {
        const char* body;
        bool result;
        const char* flags;
        const char* path; // the file's path afterwards, below the root
    } cases[] = {
        {"return null;", true, "File Changed", "w/report.txt"},
        {"return {ferloStop: true};", true, "File Changed,Stop", "w/report.txt"},
        {"return {ferloStop: false};", true, "File Changed", "w/report.txt"},
        {"return {ferloStop: 'yes'};", false, "Dirty,File Changed", "w/report.txt"},
        {"return {ferloSwitchFile: '%OTHER%'};", true, "Dirty,File Changed,Track Output File", "w/other.txt"},
        {"return {ferloSwitchFile: 3};", false, "Dirty,File Changed", "w/report.txt"},
        {"return {ferloOutputAttributes: 'text'};", false, "Dirty,File Changed", "w/report.txt"},
        {"return {ferloExportTokens: 3};", false, "Dirty,File Changed", "w/report.txt"},
        {"throw new Error('no');", false, "Dirty", "w/report.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        file_ = fileData(path(QStringLiteral("w/report.txt")), path(QStringLiteral("w")));
        Dictionary flags;
        const QString body = QString::fromUtf8(c.body).replace(QStringLiteral("%OTHER%"), other);
        EXPECT_EQ(javaScript(body)->executeWithObject(file_, &flags), c.result);
        EXPECT_EQ(trueKeys(flags).join(QLatin1Char(',')), QString::fromUtf8(c.flags));
        EXPECT_EQ(file_->path(), path(QString::fromUtf8(c.path)));
        EXPECT_EQ(lastErrorMessage(file_).isEmpty(), c.result) << lastErrorMessage(file_).toStdString();
    }
}

TEST_F(ScriptActionTest, JavaScriptExportsTokensThatALaterActionRenders)
{
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    auto year = Token::initCustomTokenWithName(QStringLiteral("year"), Token::customText);
    const Array pattern{client->tokenForFormatting(), QStringLiteral(" "), year->tokenForFormatting()};
    Dictionary flags;
    ASSERT_TRUE(javaScript(QStringLiteral("return {ferloOutputAttributes: ['Acme', 2024],"
                                          " ferloExportTokens: ['ignored', 1]};"),
                           Array{client, year})
                    ->executeWithObject(file_, &flags));
    EXPECT_EQ(ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(pattern, Value(file_), 0),
              QStringLiteral("Acme 2024"));
    ASSERT_TRUE(javaScript(QStringLiteral("return {ferloExportTokens: {client: 'Beta'}};"), Array{client, year})
                    ->executeWithObject(file_, &flags));
    EXPECT_EQ(ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(pattern, Value(file_), 0),
              QStringLiteral("Beta 2024"));
}

TEST_F(ScriptActionTest, ScriptsThatRunTooLongFailAndAreRetried)
{
    limitRunTime(0.5);
    Dictionary flags;
    EXPECT_FALSE(javaScript(QStringLiteral("for (;;) {}"))->executeWithObject(file_, &flags));
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool());
    EXPECT_EQ(file_->lastError().value_or(platform::Error()).code, -1712);
    flags = Dictionary();
    EXPECT_FALSE(shell("exec sleep 60\n")->executeWithObject(file_, &flags));
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool());
}

TEST_F(ScriptActionTest, ShellScriptsPassFailAndAreFollowed)
{
    Dictionary flags;
    EXPECT_TRUE(shell("mv \"$1\" \"$1.done\"\n")->executeWithObject(file_, &flags));
    EXPECT_EQ(file_->path(), path(QStringLiteral("w/report.txt.done")));
    // Where it went is the rule's output.
    EXPECT_EQ(trueKeys(flags), (QStringList{Action::fileChangedKey, Action::trackOutputFileKey}));
    flags = Dictionary();
    EXPECT_TRUE(shell("echo more >> \"$1\"\n")->executeWithObject(file_, &flags));
    EXPECT_EQ(trueKeys(flags), QStringList{Action::fileChangedKey});

    flags = Dictionary();
    EXPECT_FALSE(shell("exit 1\n")->executeWithObject(file_, &flags));
    EXPECT_EQ(trueKeys(flags), QStringList{Action::dirtyKey});
    EXPECT_TRUE(lastErrorMessage(file_).startsWith(QLatin1String("Error processing shell script on file")));

    const QString scriptFile = write(QStringLiteral("scripts/tag.sh"), "#!/bin/sh\necho tagged >> \"$1\"\n");
    QFile::setPermissions(scriptFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ComVantorel_FerloShellScriptAction fromFile;
    fromFile.setParameter(ComVantorel_PemmetFileAlias::fileAliasWithPath(scriptFile));
    EXPECT_TRUE(fromFile.isValid());
    EXPECT_TRUE(fromFile.executeWithObject(file_, nullptr));
    EXPECT_EQ(read(path(QStringLiteral("w/report.txt.done"))), "text" "more\n" "tagged\n");
    QFile::remove(scriptFile);
    EXPECT_FALSE(fromFile.executeWithObject(file_, &flags));
    EXPECT_TRUE(lastErrorMessage(file_).startsWith(QLatin1String("Could not locate shell script:")));
}

// The worker notes a script's process in the folder's journal before the
// script runs: when that line cannot be written, the script never runs and
// the action fails (to be retried), rather than run unnoted.
TEST_F(ScriptActionTest, AShellScriptRunsOnlyOnceItsProcessIsJournaled)
{
    const QString root = path(QStringLiteral("w"));
    const QString ran = path(QStringLiteral("ran"));
    struct Case {
        const char* what;
        QString journal;
        bool runs;
    };
    const Case cases[] = {
        {"journal written", path(QStringLiteral("folder.journal")), true},
        {"journal cannot be written", path(QStringLiteral("gone/folder.journal")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ran);
        auto database = ComVantorel_FerloFileDB::initWithPath(root);
        database->setJournalPath(c.journal);
        Dictionary runDictionary;
        runDictionary.setValue(ComVantorel_FerloActionProcessNotes::runDictionaryKey,
                               platform::ObjectPtr(std::make_shared<ComVantorel_FerloActionProcessNotes>(
                                   database.get(), file_->path(), QStringLiteral("{rule}"))));
        const bool done = shell(QStringLiteral("echo $$ > '%1'\n").arg(ran).toUtf8())->executeWithObject(file_, &runDictionary);
        database->closeJournal();
        EXPECT_EQ(done, c.runs);
        EXPECT_EQ(QFile::exists(ran), c.runs);
        const QByteArray journal = read(c.journal);
        if (c.runs) {
            EXPECT_TRUE(journal.contains("\tprocess\t" + read(ran).trimmed() + "\t")) << journal.toStdString();
        } else {
            EXPECT_TRUE(runDictionary.value(Action::dirtyKey).toBool()) << "a failure to retry";
            EXPECT_TRUE(lastErrorMessage(file_).startsWith(QLatin1String("Error processing shell script on file")));
        }
    }
}

TEST_F(ScriptActionTest, EditsOfAScriptChangeTheSignature)
{
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    const auto first = javaScript(QStringLiteral("return null;"));
    const auto edited = javaScript(QStringLiteral("return {ferloStop: true};"));
    const auto withOutputs = javaScript(QStringLiteral("return null;"), Array{client});
    EXPECT_NE(first->actionSignature(), edited->actionSignature());
    EXPECT_NE(first->actionSignature(), withOutputs->actionSignature());
    EXPECT_EQ(first->actionSignature(), javaScript(QStringLiteral("return null;"))->actionSignature());
    EXPECT_TRUE(first->actionSignature().startsWith(QLatin1String("javascript:")));
    EXPECT_NE(shell("exit 0\n")->actionSignature(), shell("exit 1\n")->actionSignature());
}

TEST_F(ScriptActionTest, AppleScriptAndAutomatorKeepTheirDataAndSayWhyTheyCannotRun)
{
    ComVantorel_FerloAppleScriptAction apple;
    apple.setParameter(ComVantorel_FerloOSAScript::scriptWithData(QByteArray("FasdUAS 1.101.10 compiled")));
    QString reason;
    EXPECT_FALSE(apple.isValid(&reason));
    EXPECT_EQ(reason, QStringLiteral("AppleScript is not available on Linux."));
    Dictionary flags;
    EXPECT_FALSE(apple.executeWithObject(file_, &flags));
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool());
    EXPECT_EQ(apple.parameter().as<ComVantorel_FerloOSAScript>()->scriptData(), QByteArray("FasdUAS 1.101.10 compiled"));

    ComVantorel_FerloAutomatorAction automator;
    automator.setParameter(ComVantorel_PemmetFileAlias::fileAliasWithPath(write(QStringLiteral("Flow.workflow"), "w")));
    EXPECT_FALSE(automator.isValid(&reason));
    EXPECT_EQ(reason, QStringLiteral("Automator is not available on Linux."));
    EXPECT_EQ(automator.ferloSearchText(), QStringLiteral("Flow.workflow"));
    EXPECT_FALSE(automator.executeWithObject(file_, &flags));
    EXPECT_TRUE(lastErrorMessage(file_).startsWith(QLatin1String("Error executing automator workflow")));
}

TEST_F(ScriptActionTest, ScriptActionsAreRegisteredByName)
{
    for (const char* name : {"osascript", "applescript", "javascript", "automator", "shellscript", "upload"})
        EXPECT_TRUE(Action::actionClassWithName(QString::fromLatin1(name)).has_value()) << name;
}

} // namespace
