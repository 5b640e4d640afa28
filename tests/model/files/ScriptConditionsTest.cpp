#include "model/files/FileData.h"
#include "model/files/RankToken.h"
#include "model/files/ScriptConditionEnvironment.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"
#include "pemmet/FileAlias.h"
#include "platform/core/FerloException.h"
#include "platform/core/PropertyList.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/support/CoreApplication.h"
#include "tests/model/scripts/ScriptTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

using FileData = ComVantorel_FerloFileData;
using Environment = ComVantorel_FerloScriptConditionEnvironment;
using Holder = ComVantorel_FerloOSAScript;
using platform::Array;
using platform::Value;

// A custom match token as the script conditions see it (the token model's
// match tokens implement the same interface).
class FakeMatchToken final : public platform::Object, public ComVantorel_FerloRankToken {
public:
    explicit FakeMatchToken(QString name) : name_(std::move(name)) {}
    QString className() const override { return Holder::matchTokenClassName(); }
    QString name() const override { return name_; }
    Value objectValue() const override { return value_; }
    void setObjectValue(const Value& value) override { value_ = value; }
    void resetMatchState() override { value_ = Value(); }

private:
    QString name_;
    Value value_;
};

// A format token with a fixed value, known to the conditions through the
// environment the fixture installs.
class FakeFormatToken final : public platform::Object {
public:
    explicit FakeFormatToken(Value value) : value_(std::move(value)) {}
    QString className() const override { return Holder::formatTokenClassName(); }
    Value value() const { return value_; }

private:
    Value value_;
};

std::optional<Value> fakeFormatTokenValue(const Value& attribute)
{
    if (const auto token = attribute.as<FakeFormatToken>())
        return token->value();
    return std::nullopt;
}

const QString javaScript = ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName();

QString handler(const QString& body)
{
    return QStringLiteral("function ferloMatchFile(file, inputAttributes) { %1 }").arg(body);
}

} // namespace

class ScriptConditionsTest : public FileTreeFixture {
protected:
    // QJSEngine needs the program's application object; the test program has
    // none of its own (it uses gtest_main).
    static void SetUpTestSuite()
    {
        ferlotest::ensureCoreApplication("test_model_files");
    }

    void SetUp() override
    {
        FileTreeFixture::SetUp();
        file = FileData::fileDataWithPath(tree.plain);
        install(ComVantorel_FerloScriptExecutionOptions());
    }

    void install(const ComVantorel_FerloScriptExecutionOptions& execution,
                 ComVantorel_FerloOSAScript::OutputAttributeAccess outputs = {})
    {
        environment.reset();
        environment.emplace(Environment::Settings{execution, fakeFormatTokenValue, std::move(outputs)});
    }

    void installTimeout(double seconds)
    {
        ComVantorel_FerloScriptExecutionOptions options;
        options.timeoutSeconds = seconds;
        install(options);
    }

    // The reason of the evaluation error `condition` raises; a failure when it
    // answers instead or raises another exception.
    static QString evaluationError(const std::function<bool()>& condition)
    {
        try {
            const bool answer = condition();
            ADD_FAILURE() << "answered " << answer << " instead of raising";
        } catch (const platform::FerloException& exception) {
            EXPECT_EQ(exception.name(), QStringLiteral("FerloRuleEvaluationException"));
            return exception.reason();
        }
        return QString();
    }

    // /bin/sh unless told: the default interpreter, bash, runs as a login
    // shell and reads the profile of whoever runs the tests.
    static Value shellScript(const QByteArray& text, const QString& shell = QStringLiteral("/bin/sh"))
    {
        return std::make_shared<ComVantorel_FerloShellScript>(shell, text);
    }

    static std::shared_ptr<Holder> jsScript(const QString& source, const Array& inputs = {},
                                            const Array& outputs = {})
    {
        auto script = Holder::scriptWithText(source, javaScript);
        EXPECT_TRUE(script) << source.toStdString();
        if (script) {
            script->setInputAttributes(inputs);
            script->setOutputAttributes(outputs);
        }
        return script;
    }

    QString writeScriptFile(const QString& name, const QByteArray& contents, QFile::Permissions permissions = {})
    {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(scripttest::writeFile(path, contents, permissions));
        return path;
    }

    static std::shared_ptr<ComVantorel_PemmetFileAlias> aliasOf(const QString& path)
    {
        platform::Error error;
        auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, &error);
        EXPECT_TRUE(alias) << error.toString().toStdString();
        return alias;
    }

    std::shared_ptr<FileData> file;
    std::optional<Environment> environment;
};

// ---------------------------------------------------------------- shell scripts

TEST_F(ScriptConditionsTest, ShellScriptPassesOnExitStatusZeroAndGetsTheItemPath)
{
    const QString sh = QStringLiteral("/bin/sh");
    const struct {
        QByteArray script;
        QString shell;
        bool passes;
    } cases[] = {
        {"exit 0", sh, true},
        {"exit 1", sh, false},
        {"exit 7", sh, false},
        {"[ \"$1\" = \"" + tree.plain.toUtf8() + "\" ] && [ $# -eq 1 ]", sh, true},
        {"[ \"$1\" = \"" + tree.tagged.toUtf8() + "\" ]", sh, false},
        {"case \"$1\" in *.txt) exit 0;; esac; exit 1", QString(), true}, // the default interpreter
    };
    for (const auto& c : cases)
        EXPECT_EQ(file->passesShellScript(shellScript(c.script, c.shell)), c.passes) << c.script.constData();
}

TEST_F(ScriptConditionsTest, ShellScriptFileRunsWithTheItemPath)
{
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString matches = writeScriptFile(
        QStringLiteral("matches.sh"), "#!/bin/sh\n[ \"$1\" = \"" + tree.plain.toUtf8() + "\" ]\n", executable);
    const QString fails = writeScriptFile(QStringLiteral("fails.sh"), "#!/bin/sh\nexit 1\n", executable);

    EXPECT_TRUE(file->passesShellScript(aliasOf(matches)));
    EXPECT_FALSE(FileData::fileDataWithPath(tree.tagged)->passesShellScript(aliasOf(matches)));
    EXPECT_FALSE(file->passesShellScript(aliasOf(fails)));
}

TEST_F(ScriptConditionsTest, ShellScriptThatCannotRunIsAnEvaluationErrorNotANoMatch)
{
    // Interpreter missing.
    EXPECT_TRUE(evaluationError([&] {
                    return file->passesShellScript(shellScript("exit 1", QStringLiteral("/nonexistent/bash")));
                }).startsWith(QStringLiteral("Error executing shell script: ")));

    // The script cannot be written out: its temporary folder is a plain file
    // (so that the test holds when run as root, whom permissions do not stop).
    ComVantorel_FerloScriptExecutionOptions unwritable;
    unwritable.temporaryDirectory = tree.plain;
    install(unwritable);
    const QString reason = evaluationError([&] { return file->passesShellScript(shellScript("exit 1")); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Error executing shell script: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("temporary"))) << reason.toStdString();

    // A script file that cannot be executed.
    const QString plainText = writeScriptFile(QStringLiteral("not-executable.sh"), "#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(evaluationError([&] { return file->passesShellScript(aliasOf(plainText)); })
                    .startsWith(QStringLiteral("Error executing shell script %1: ").arg(plainText)));
}

TEST_F(ScriptConditionsTest, ShellScriptThatOutlivesItsTimeoutIsKilledAndReported)
{
    installTimeout(0.3);
    const QString reason = evaluationError([&] { return file->passesShellScript(shellScript("sleep 300")); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Error executing shell script: "))) << reason.toStdString();
}

TEST_F(ScriptConditionsTest, ShellScriptAliasPointingNowhereCannotBeLocated)
{
    const QString gone = writeScriptFile(QStringLiteral("gone.sh"), "#!/bin/sh\nexit 0\n");
    const auto alias = aliasOf(gone);
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(evaluationError([&] { return file->passesShellScript(alias); }),
              QStringLiteral("Could not locate shell script: %1.").arg(gone));
}

TEST_F(ScriptConditionsTest, ShellConditionWithoutAScriptFails)
{
    for (const Value& value : {Value(), Value(QStringLiteral("exit 0")), Value(Holder::scriptWithData("x"))})
        EXPECT_FALSE(file->passesShellScript(value)) << value.description().toStdString();
}

// ---------------------------------------------------------------- JavaScript

TEST_F(ScriptConditionsTest, JavaScriptHandlerAnswerDecidesTheCondition)
{
    const struct {
        const char* body;
        bool passes;
    } cases[] = {
        {"return true;", true},
        {"return false;", false},
        {"return 1;", true},
        {"return 0;", false},
        {"return null;", false},
        {"", false}, // undefined
        {"return {ferloPassesScript: true};", true},
        {"return {ferloPassesScript: false};", false},
        {"return {ferloPassesScript: 1};", true},
        {"return {ferloPassesScript: null};", false},
        {"return file.endsWith('/plain.txt');", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file->passesJavaScript(jsScript(handler(QString::fromUtf8(c.body)))), c.passes) << c.body;
}

TEST_F(ScriptConditionsTest, JavaScriptGetsThePathAndTheInputValuesInOrder)
{
    // An attribute key, a format token with no value, one with a value, a
    // missing value of a key, and an entry of no known kind (left out).
    const auto received = std::make_shared<FakeMatchToken>(QStringLiteral("received"));
    const Array inputs{QStringLiteral("name"), std::make_shared<FakeFormatToken>(QString()),
                       std::make_shared<FakeFormatToken>(QStringLiteral("token text")),
                       std::make_shared<FakeFormatToken>(Value()), QStringLiteral("extension"), Value(42)};
    const auto script = jsScript(
        handler(QStringLiteral("return {ferloPassesScript: true, ferloOutputAttributes: [JSON.stringify([file, "
                               "inputAttributes, Array.isArray(inputAttributes)])]};")),
        inputs, Array{received});
    scripttest::LogCapture log(false);
    EXPECT_TRUE(file->passesJavaScript(script));
    EXPECT_EQ(received->objectValue().toString(),
              QStringLiteral("[\"%1\",[\"plain.txt\",null,\"token text\",null,\"txt\"],true]").arg(tree.plain));
    EXPECT_EQ(log.count(QStringLiteral("Unknown input attribute declaration type for 42: NSNumber")), 1);
}

TEST_F(ScriptConditionsTest, JavaScriptOutputValuesReachTheCustomTokens)
{
    const auto first = std::make_shared<FakeMatchToken>(QStringLiteral("ferlocustomtoken:first"));
    const auto second = std::make_shared<FakeMatchToken>(QStringLiteral("ferlocustomtoken:second"));
    const Array outputs{first, second};

    // A list fills the declared tokens in order.
    EXPECT_TRUE(file->passesJavaScript(jsScript(
        handler(QStringLiteral("return {ferloPassesScript: true, ferloOutputAttributes: ['a', 'b']};")), {}, outputs)));
    EXPECT_EQ(first->objectValue(), Value(QStringLiteral("a")));
    EXPECT_EQ(second->objectValue(), Value(QStringLiteral("b")));

    // A record fills them by name; "ferloExportTokens" counts when
    // "ferloOutputAttributes" is absent, and is ignored when it is present.
    EXPECT_FALSE(file->passesJavaScript(jsScript(
        handler(QStringLiteral("return {ferloPassesScript: false, ferloExportTokens: {second: 'by name'}};")), {},
        outputs)));
    EXPECT_EQ(second->objectValue(), Value(QStringLiteral("by name")));
    EXPECT_TRUE(file->passesJavaScript(
        jsScript(handler(QStringLiteral("return {ferloPassesScript: true, ferloOutputAttributes: {first: 'out'}, "
                                        "ferloExportTokens: {first: 'export'}};")),
                 {}, outputs)));
    EXPECT_EQ(first->objectValue(), Value(QStringLiteral("out")));

    // A program's own reach of the tokens takes the place of the default.
    Array assigned;
    ComVantorel_FerloOSAScript::OutputAttributeAccess access;
    access.name = [](const Value& attribute) { return attribute.toString(); };
    access.setCapturedValue = [&](const Value& attribute, const Value& value) {
        assigned.append(Array{attribute, value});
    };
    install(ComVantorel_FerloScriptExecutionOptions(), access);
    EXPECT_TRUE(file->passesJavaScript(
        jsScript(handler(QStringLiteral("return {ferloPassesScript: true, ferloOutputAttributes: {x: 5}};")), {},
                 Array{QStringLiteral("ferlocustomtoken:x")})));
    EXPECT_EQ(Value(assigned), Value(Array{Value(Array{QStringLiteral("ferlocustomtoken:x"), 5})}));
}

TEST_F(ScriptConditionsTest, JavaScriptRecordWithoutAnAnswerAppliesItsValuesAndRaises)
{
    const auto token = std::make_shared<FakeMatchToken>(QStringLiteral("ferlocustomtoken:t"));
    const auto script =
        jsScript(handler(QStringLiteral("return {ferloOutputAttributes: ['kept']};")), {}, Array{token});
    const QString reason = evaluationError([&] { return file->passesJavaScript(script); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Invalid JavaScript return value: "))) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QLatin1Char('.')));
    EXPECT_EQ(token->objectValue(), Value(QStringLiteral("kept")));
}

TEST_F(ScriptConditionsTest, JavaScriptInvalidAnswersAreEvaluationErrors)
{
    const struct {
        const char* body;
        const char* reason; // the whole reason, or empty: only its beginning is checked
    } cases[] = {
        {"return 'yes';", ""},
        {"return [true];", ""},
        {"return {ferloPassesScript: 'yes'};", ""},
        {"return {};", ""},
        {"return {ferloPassesScript: true, ferloOutputAttributes: 'text'};",
         "Invalid JavaScript return value: ferloOutputAttributes."},
        {"return {ferloPassesScript: true, ferloExportTokens: 3};",
         "Invalid JavaScript return value: ferloExportTokens."},
    };
    scripttest::LogCapture log(false);
    for (const auto& c : cases) {
        const auto script = jsScript(handler(QString::fromUtf8(c.body)));
        const QString reason = evaluationError([&] { return file->passesJavaScript(script); });
        if (*c.reason)
            EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        else
            EXPECT_TRUE(reason.startsWith(QStringLiteral("Invalid JavaScript return value: ")))
                << c.body << " -> " << reason.toStdString();
    }
    EXPECT_EQ(log.count(QStringLiteral("Invalid type given for ferloOutputAttributes key returned from script.")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Invalid type given for ferloExportTokens key returned from script.")), 1);
}

TEST_F(ScriptConditionsTest, JavaScriptExtraRecordKeysAreLoggedAndDoNotFail)
{
    scripttest::LogCapture log(false);
    EXPECT_TRUE(file->passesJavaScript(
        jsScript(handler(QStringLiteral("return {ferloPassesScript: true, colour: 'blue'};")))));
    const QString text = log.text();
    EXPECT_EQ(text.count(QStringLiteral("Unrecognized keys in record returned from condition AppleScript: ")), 1)
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("colour")));
}

TEST_F(ScriptConditionsTest, JavaScriptFailuresRaiseTheirMessages)
{
    // Stored script that does not compile: the compiler's message, as an error of the run.
    const auto broken = Holder::scriptWithData(
        QByteArrayLiteral("JsOsaDAS1.001.00") +
        platform::PropertyList::write(platform::Dictionary{{QStringLiteral("script"),
                                                            QStringLiteral("function ferloMatchFile( {")}},
                                      platform::PropertyListFormat::Binary));
    const QString syntax = evaluationError([&] { return file->passesJavaScript(broken); });
    EXPECT_TRUE(syntax.startsWith(QStringLiteral("Error executing JavaScript: "))) << syntax.toStdString();
    EXPECT_TRUE(syntax.contains(QStringLiteral("SyntaxError"))) << syntax.toStdString();

    // Stored data that holds no script cannot be loaded.
    EXPECT_TRUE(evaluationError([&] { return file->passesJavaScript(Holder::scriptWithData("not a script")); })
                    .startsWith(QStringLiteral("Could not load JavaScript: ")));

    // A thrown error, and a missing handler (the name is matched exactly).
    const QString thrown = evaluationError(
        [&] { return file->passesJavaScript(jsScript(handler(QStringLiteral("throw new Error('boom');")))); });
    EXPECT_TRUE(thrown.startsWith(QStringLiteral("Error executing JavaScript: ")));
    EXPECT_TRUE(thrown.contains(QStringLiteral("boom"))) << thrown.toStdString();
    const auto lowerCase = jsScript(QStringLiteral("function ferlomatchfile() { return true; }"));
    EXPECT_TRUE(evaluationError([&] { return file->passesJavaScript(lowerCase); })
                    .startsWith(QStringLiteral("Error executing JavaScript: ")));

    // A value that is no script.
    EXPECT_EQ(evaluationError([&] { return file->passesJavaScript(Value()); }),
              QStringLiteral("Could not load JavaScript: The condition holds no script."));
}

TEST_F(ScriptConditionsTest, JavaScriptFileFailuresNameTheFile)
{
    const QString thrower = writeScriptFile(QStringLiteral("thrower.js"), handler("throw new Error('bad');").toUtf8());
    const QString reason = evaluationError(
        [&] { return file->passesJavaScript(Holder::scriptWithAlias(aliasOf(thrower))); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Error executing JavaScript %1: ").arg(thrower)))
        << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QLatin1Char('.')));

    // A script file that is there but cannot be read.
    const QString folder = work + QStringLiteral("/folder.js");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(evaluationError([&] { return file->passesJavaScript(Holder::scriptWithAlias(aliasOf(folder))); })
                    .startsWith(QStringLiteral("Could not locate JavaScript %1: ").arg(folder)));

    const QString passes = writeScriptFile(QStringLiteral("passes.js"), handler("return true;").toUtf8());
    EXPECT_TRUE(file->passesJavaScript(Holder::scriptWithAlias(aliasOf(passes))));
}

TEST_F(ScriptConditionsTest, JavaScriptRunawayLoopIsStoppedByTheTimeout)
{
    installTimeout(0.3);
    const QString reason =
        evaluationError([&] { return file->passesJavaScript(jsScript(handler(QStringLiteral("for (;;) {}")))); });
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Error executing JavaScript: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("did not finish"))) << reason.toStdString();
}

// ---------------------------------------------------------------- AppleScript

TEST_F(ScriptConditionsTest, AppleScriptConditionKeepsItsScriptAndRaisesNotAvailable)
{
    const QByteArray compiledAppleScript = QByteArray("FasdUAS 1.101.10\x0e\0\0\0\x04", 21) + QByteArray(64, '\x01');
    const QString source = writeScriptFile(QStringLiteral("rule.scpt"), compiledAppleScript);
    const QString expected = QStringLiteral("Could not load AppleScript: ") +
                             ComVantorel_FerloCompiledOSAScript::appleScriptUnavailableMessage();
    const auto embedded = Holder::scriptWithData(compiledAppleScript);
    for (const auto& script : {embedded, Holder::scriptWithAlias(aliasOf(source))})
        EXPECT_EQ(evaluationError([&] { return file->passesAppleScript(script); }), expected);
    EXPECT_EQ(embedded->scriptData(), compiledAppleScript);
    EXPECT_EQ(evaluationError([&] { return file->passesAppleScript(Value()); }), expected);
}
