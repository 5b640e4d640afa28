#include "ScriptTestSupport.h"

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/JavaScriptRunner.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/OSAScriptErrors.h"
#include "model/scripts/Registration.h"

#include "platform/core/PropertyList.h"

#include <QDir>

using scripttest::LogCapture;
using scripttest::writeFile;
using Compiled = ComVantorel_FerloCompiledOSAScript;
using OSAScript = ComVantorel_FerloOSAScript;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// Stands for a custom match token of the rule model: archived under its own
// name as a kind of match token, with a name and a captured value.
class TestToken final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("FerloTestCustomToken"); }
    TestToken() = default;
    explicit TestToken(QString name) : name(std::move(name)) {}
    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override
    {
        const auto* token = dynamic_cast<const TestToken*>(&other);
        return token && token->name == name;
    }
    std::size_t hash() const override { return qHash(name); }
    QString description() const override { return QStringLiteral("<token %1>").arg(name); }
    platform::ObjectPtr copy() const override { return std::make_shared<TestToken>(name); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        coder.encodeObject(QStringLiteral("name"), name);
    }
    bool initWithCoder(platform::KeyedUnarchiver& coder) override
    {
        name = coder.decodeString(QStringLiteral("name"));
        return true;
    }

    QString name;
    Value captured;
};

void registerClasses()
{
    ferloRegisterScriptClasses();
    if (!platform::ClassRegistry::isRegistered(TestToken::archivedClassName()))
        platform::ClassRegistry::add<TestToken>({OSAScript::matchTokenClassName(), OSAScript::formatTokenClassName()});
}

QStringList allowedClasses()
{
    return {OSAScript::archivedClassName(), ComVantorel_PemmetFileAlias::archivedClassName(),
            OSAScript::matchTokenClassName()};
}

OSAScript::OutputAttributeAccess tokenAccess()
{
    return {[](const Value& attribute) { return attribute.as<TestToken>()->name; },
            [](const Value& attribute, const Value& value) { attribute.as<TestToken>()->captured = value; }};
}

// Compiled AppleScript data as another system wrote it, NUL bytes and all.
const QByteArray appleScriptData = QByteArray("FasdUAS 1.101.10\x0e\x00\x00\x00\x04\x0f\xff\xff", 24);

QString wrapped(const QString& handler, const QString& body)
{
    return QStringLiteral("function %1(theFile, inputAttributes) {\r%2\r}").arg(handler, body);
}

std::shared_ptr<OSAScript> javaScript(const QString& source)
{
    scripttest::ensureApplication();
    return OSAScript::scriptWithText(source, Compiled::javaScriptLanguageName());
}

} // namespace

TEST(OSAScript, KeyedArchivesKeepEveryFieldByteForByte)
{
    registerClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tidy Up.scpt"));
    ASSERT_TRUE(writeFile(file, appleScriptData));

    auto embedded = OSAScript::scriptWithData(appleScriptData);
    embedded->setInputAttributes(Array{QStringLiteral("name"), QStringLiteral("kMDItemKind")});
    embedded->setOutputAttributes(Array{std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:year"))});
    auto referenced = OSAScript::scriptWithPath(file, nullptr);
    ASSERT_TRUE(referenced);
    referenced->setInputAttributes(Array{});
    const std::shared_ptr<OSAScript> scripts[] = {embedded, referenced, std::make_shared<OSAScript>(),
                                                  OSAScript::scriptWithData(QByteArray())};
    for (const auto& script : scripts) {
        SCOPED_TRACE(script->description().toStdString());
        platform::Error error;
        QByteArray first;
        const auto back = scripttest::roundTrip(script, allowedClasses(), &error, &first).as<OSAScript>();
        ASSERT_TRUE(back) << error.toString().toStdString();
        EXPECT_TRUE(back->isEqual(*script));
        EXPECT_EQ(back->hash(), script->hash());
        EXPECT_EQ(back->scriptData(), script->scriptData());
        EXPECT_EQ(back->scriptData().isNull(), script->scriptData().isNull());
        EXPECT_EQ(back->isSelfContained(), script->isSelfContained());
        EXPECT_EQ(back->path(), script->path());
        EXPECT_EQ(back->description(), script->description());
        QByteArray second;
        scripttest::roundTrip(back, allowedClasses(), &error, &second);
        EXPECT_EQ(second, first);
    }
}

TEST(OSAScript, DamagedArchivesAreRefused)
{
    registerClasses();
    scripttest::registerForgedClass(QStringLiteral("FerloTestForeignThing"));
    const auto token = std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:x"));
    const auto foreign = std::make_shared<scripttest::Forged>(QStringLiteral("FerloTestForeignThing"), Dictionary());
    const Dictionary forgeries[] = {
        {{"data", "text instead of data"}},
        {{"alias", "/a/path/instead/of/an/alias"}},
        {{"data", QByteArray("x")}, {"inputAttributes", "name"}},
        {{"data", QByteArray("x")}, {"inputAttributes", Array{QStringLiteral("name"), 7}}},
        {{"data", QByteArray("x")}, {"outputAttributes", Array{QStringLiteral("ferlocustomtoken:x")}}},
        {{"data", QByteArray("x")}, {"outputAttributes", Array{token, foreign}}},
    };
    QStringList allowed = allowedClasses() << QStringLiteral("FerloTestForeignThing");
    for (const Dictionary& fields : forgeries) {
        SCOPED_TRACE(Value(fields).description().toStdString());
        platform::Error error;
        const Value value = scripttest::roundTrip(
            std::make_shared<scripttest::Forged>(OSAScript::archivedClassName(), fields), allowed, &error);
        EXPECT_TRUE(value.isNull()) << value.description().toStdString();
        EXPECT_TRUE(error.isSet());
    }
    // A sound archive refused when a class it holds is not allowed, or when cut short.
    auto script = OSAScript::scriptWithData(appleScriptData);
    script->setOutputAttributes(Array{token});
    const QByteArray archive = platform::KeyedArchiver::archivedData(script);
    platform::Error error;
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(archive, {OSAScript::archivedClassName()}, &error).isNull());
    EXPECT_TRUE(error.isSet());
    error = {};
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(archive.left(archive.size() / 2), allowedClasses(), &error)
                    .isNull());
    EXPECT_TRUE(error.isSet());
}

TEST(OSAScript, AppleScriptKeepsItsDataButSaysClearlyThatItCannotRun)
{
    QTemporaryDir dir;
    const QString compiledFile = dir.filePath(QStringLiteral("compiled.scpt"));
    const QString sourceFile = dir.filePath(QStringLiteral("source.applescript"));
    ASSERT_TRUE(writeFile(compiledFile, appleScriptData));
    ASSERT_TRUE(writeFile(sourceFile, "on ferloprocessfile(theFile, inputAttributes)\rend ferloprocessfile"));
    const QString unavailable = QStringLiteral("AppleScript is not available on Linux.");
    struct Case {
        const char* name;
        std::shared_ptr<OSAScript> script;
        QString domain;
        long long code;
    };
    const Case cases[] = {
        {"embedded", OSAScript::scriptWithData(appleScriptData), ferloOSStatusErrorDomain,
         ferloOSAStatusLanguageUnavailable},
        {"compiled file", OSAScript::scriptWithPath(compiledFile, nullptr), ferloOSAScriptErrorDomain,
         ferloOSAScriptLoadError},
        {"source file", OSAScript::scriptWithPath(sourceFile, nullptr), ferloOSAScriptErrorDomain,
         ferloOSAScriptLoadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.script);
        QString reason;
        EXPECT_FALSE(c.script->isValid(&reason));
        EXPECT_EQ(reason, unavailable);
        platform::Error error;
        EXPECT_FALSE(c.script->compiledScript(&error));
        EXPECT_EQ(error.domain, c.domain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, unavailable);
    }
    EXPECT_EQ(cases[0].script->scriptData(), appleScriptData);
    LogCapture log(false);
    EXPECT_TRUE(cases[0].script->scriptText().isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error loading OSAScript: ") + unavailable));
    EXPECT_FALSE(OSAScript::scriptWithText(QStringLiteral("return true"), Compiled::appleScriptLanguageName()));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not initialize OSAScript: ") + unavailable));
    EXPECT_EQ(Compiled::availableLanguageNames(), QStringList{QStringLiteral("JavaScript")});
}

TEST(OSAScript, LoadFailuresTellAMissingFileFromOneThatCannotBeLoaded)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.js"));
    ASSERT_TRUE(writeFile(gone, "function f() {}"));
    const auto missing = OSAScript::scriptWithPath(gone, nullptr);
    ASSERT_TRUE(QFile::remove(gone));
    const QString folder = dir.filePath(QStringLiteral("folder.js"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString latin1 = dir.filePath(QStringLiteral("latin1.js"));
    ASSERT_TRUE(writeFile(latin1, "var caf\xe9 = 1;"));
    const QString garbage = dir.filePath(QStringLiteral("damaged.scpt"));
    ASSERT_TRUE(writeFile(garbage, "JsOsaDAS1.001.00 not a property list"));
    struct Case {
        const char* name;
        std::shared_ptr<OSAScript> script;
        long long code;
    };
    const Case cases[] = {
        {"file gone", missing, ferloOSAScriptCompileError},
        {"a folder", OSAScript::scriptWithPath(folder, nullptr), ferloOSAScriptLoadError},
        {"not UTF-8", OSAScript::scriptWithPath(latin1, nullptr), ferloOSAScriptLoadError},
        {"damaged compiled data", OSAScript::scriptWithPath(garbage, nullptr), ferloOSAScriptLoadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.script);
        platform::Error error;
        EXPECT_FALSE(c.script->compiledScript(&error));
        EXPECT_EQ(error.domain, ferloOSAScriptErrorDomain);
        EXPECT_EQ(error.code, c.code) << error.toString().toStdString();
        EXPECT_FALSE(c.script->isValid());
    }
    QString reason;
    missing->isValid(&reason);
    EXPECT_TRUE(reason.contains(gone)) << reason.toStdString();
    // Embedded data of no known script is refused by the runtime itself.
    platform::Error error;
    EXPECT_FALSE(OSAScript::scriptWithData("plain bytes")->compiledScript(&error));
    EXPECT_EQ(error.domain, ferloOSStatusErrorDomain);
    EXPECT_EQ(error.code, ferloOSAStatusNotAScript);
}

TEST(OSAScript, WithoutAnApplicationObjectJavaScriptFailsClearlyInsteadOfAborting)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an earlier test of this process made the application object";
    const auto script = Compiled::scriptWithSource(QStringLiteral("function h() { return true; }"),
                                                   Compiled::javaScriptLanguageName(), nullptr);
    Dictionary errorInfo;
    EXPECT_FALSE(script->executeHandler(QStringLiteral("h"), Array{}, nullptr, &errorInfo));
    EXPECT_TRUE(errorInfo.value(ferloOSAScriptErrorMessageKey).toString().contains(QStringLiteral("QCoreApplication")));
    EXPECT_FALSE(script->compile(&errorInfo));
}

TEST(OSAScript, JavaScriptCompilesToThePlatformStorageFormAndRunsItsHandler)
{
    const auto script = javaScript(
        wrapped(QStringLiteral("ferloProcessFile"), QStringLiteral("return theFile + '|' + inputAttributes.join(',');")));
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->isSelfContained());
    EXPECT_TRUE(script->scriptData().startsWith("JsOsaDAS1.001.00bplist00"));
    EXPECT_TRUE(script->isValid());
    EXPECT_TRUE(script->scriptText().startsWith(QStringLiteral("function ferloProcessFile(theFile, inputAttributes) {")));
    const auto compiled = script->compiledScript(nullptr);
    ASSERT_TRUE(compiled);
    Value result;
    Dictionary errorInfo;
    ASSERT_TRUE(compiled->executeHandler(QStringLiteral("ferloProcessFile"),
                                         Array{QStringLiteral("/w/a b.txt"), Array{QStringLiteral("x"), 2}}, &result,
                                         &errorInfo))
        << Value(errorInfo).description().toStdString();
    EXPECT_EQ(result.toString(), QStringLiteral("/w/a b.txt|x,2"));

    // A script file in source form runs the same way.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("match.js"));
    ASSERT_TRUE(writeFile(file, wrapped(QStringLiteral("ferloMatchFile"), QStringLiteral("return true")).toUtf8()));
    const auto fromFile = OSAScript::scriptWithPath(file, nullptr)->compiledScript(nullptr);
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromFile->executeHandler(QStringLiteral("ferloMatchFile"), Array{file, Array{}}, &result, nullptr));
    EXPECT_TRUE(result.isBool() && result.toBool());
}

TEST(OSAScript, ValuesCrossIntoAndOutOfJavaScript)
{
    scripttest::ensureApplication();
    const auto date = platform::Date(700000000.5);
    struct Case {
        const char* name;
        const char* body; // of function h(theFile, inputAttributes)
        Value expected;
    };
    const Case cases[] = {
        {"true", "return true", true},
        {"undefined", "return", Value()},
        {"null", "return null", Value()},
        {"whole number", "return 42", 42},
        {"real", "return 2.5", 2.5},
        {"text", "return 'caf\xc3\xa9'", QStringLiteral("caf\u00e9")},
        {"record", "return {ferloPassesScript: true, ferloOutputAttributes: ['a', 1]}",
         Dictionary{{"ferloPassesScript", true}, {"ferloOutputAttributes", Array{QStringLiteral("a"), 1}}}},
        {"inputs come back", "return inputAttributes.slice(0, 7)",
         Array{Value(), true, 7, QStringLiteral("s"), date, QByteArray("\x01\x02", 2), Dictionary{{"k", Array{1}}}}},
        {"date arithmetic", "return new Date(inputAttributes[4].getTime() + 1000)", date.addingTimeInterval(1)},
        {"data length", "return inputAttributes[5].byteLength", 2},
        {"null is null", "return inputAttributes[0] === null", true},
        {"an Error object", "return new Error('soft')", QStringLiteral("Error: soft")},
        {"an invalid date", "return new Date(NaN)", Value()},
        {"a date beyond JavaScript's range", "return inputAttributes[7]", Value()},
    };
    const Array inputs{Value(), true, 7, QStringLiteral("s"), date, QByteArray("\x01\x02", 2),
                       Dictionary{{"k", Array{1}}}, platform::Date::never()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value result;
        Dictionary errorInfo;
        const auto script = Compiled::scriptWithSource(wrapped(QStringLiteral("h"), QString::fromUtf8(c.body)),
                                                       Compiled::javaScriptLanguageName(), nullptr);
        ASSERT_TRUE(script->executeHandler(QStringLiteral("h"), Array{QStringLiteral("/f"), inputs}, &result,
                                           &errorInfo))
            << Value(errorInfo).description().toStdString();
        EXPECT_TRUE(result.isEqual(c.expected)) << result.description().toStdString();
        EXPECT_EQ(result.type(), c.expected.type()) << result.description().toStdString();
    }
}

TEST(OSAScript, JavaScriptFailuresAnswerErrorInformation)
{
    scripttest::ensureApplication();
    struct Case {
        const char* name;
        const char* source;
        long long status;
        const char* message; // part of it
    };
    const Case cases[] = {
        {"thrown error", "function h() { throw new TypeError('bad file'); }", ferloOSAStatusScriptError,
         "TypeError: bad file"},
        {"thrown number", "function h() { throw 5; }", ferloOSAStatusScriptError, "5"},
        {"error while loading", "undefinedThing(); function h() {}", ferloOSAStatusScriptError, "ReferenceError"},
        {"missing handler", "function other() { return true; }", ferloOSAStatusHandlerNotFound, "\"h\""},
        {"function returned", "function h() { return function () {}; }", ferloOSAStatusCannotConvert, "cannot"},
        {"cycle returned", "function h() { var a = []; a.push(a); return a; }", ferloOSAStatusCannotConvert,
         "cannot"},
        {"endless handler", "function h() { for (;;) {} }", ferloOSAStatusTimedOut, "within 0.3 seconds"},
        {"endless loading", "while (true) {} function h() {}", ferloOSAStatusTimedOut, "was stopped"},
        {"endless getter", "function h() { return { get x() { for (;;) {} } }; }", ferloOSAStatusTimedOut,
         "was stopped"},
    };
    ComVantorel_FerloScriptExecutionOptions options;
    options.timeoutSeconds = 0.3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = Compiled::scriptWithSource(QString::fromUtf8(c.source), Compiled::javaScriptLanguageName(),
                                                       nullptr);
        Value result = QStringLiteral("untouched");
        Dictionary errorInfo;
        EXPECT_FALSE(script->executeHandler(QStringLiteral("h"), Array{}, &result, &errorInfo, options));
        EXPECT_EQ(result.toString(), QStringLiteral("untouched"));
        EXPECT_EQ(errorInfo.value(ferloOSAScriptErrorNumberKey).toInteger(), c.status);
        const QString message = errorInfo.value(ferloOSAScriptErrorMessageKey).toString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        const auto error = ferloErrorWithOSAErrorInfo(errorInfo);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, ferloOSStatusErrorDomain);
        EXPECT_EQ(error->code, c.status);
        EXPECT_EQ(error->description, message);
    }
}

TEST(OSAScript, SyntaxErrorsAreFoundWithoutRunningAnything)
{
    scripttest::ensureApplication();
    Dictionary errorInfo;
    ComVantorel_FerloScriptExecutionOptions options;
    options.timeoutSeconds = 5;
    // Text built to escape a wrapper around the source would loop for ever if run.
    EXPECT_FALSE(ComVantorel_FerloJavaScriptRunner::checkSyntax(QStringLiteral("}); for (;;) {} (function () {"),
                                                               &errorInfo, options));
    EXPECT_EQ(errorInfo.value(ferloOSAScriptErrorNumberKey).toInteger(), ferloOSAStatusSyntaxError);

    const QString source = QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\nreturn 1 +;\n}");
    EXPECT_FALSE(ComVantorel_FerloJavaScriptRunner::checkSyntax(source, &errorInfo));
    EXPECT_EQ(errorInfo.value(ferloOSAScriptErrorNumberKey).toInteger(), ferloOSAStatusSyntaxError);
    const Dictionary range = errorInfo.value(ferloOSAScriptErrorRangeKey).toDictionary();
    const qsizetype lineStart = source.indexOf(QStringLiteral("return"));
    EXPECT_GE(range.value(QStringLiteral("location")).toInteger(), lineStart);
    EXPECT_LE(range.value(QStringLiteral("location")).toInteger() + range.value(QStringLiteral("length")).toInteger(),
              source.indexOf(QStringLiteral("\n}")));

    // The value refuses to make compiled data, and a stored script that does
    // not compile is error 42.
    LogCapture log(false);
    EXPECT_FALSE(OSAScript::scriptWithText(source, Compiled::javaScriptLanguageName()));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not initialize OSAScript: SyntaxError")));
    const QByteArray stored = QByteArray("JsOsaDAS1.001.00")
        + platform::PropertyList::write(Dictionary{{"script", source}}, platform::PropertyListFormat::Binary);
    platform::Error error;
    EXPECT_FALSE(OSAScript::scriptWithData(stored)->compiledScript(&error));
    EXPECT_EQ(error.domain, ferloOSAScriptErrorDomain);
    EXPECT_EQ(error.code, ferloOSAScriptCompileError);
    EXPECT_TRUE(error.description.startsWith(QStringLiteral("SyntaxError"))) << error.description.toStdString();
}

TEST(OSAScript, ReturnedValuesReachTheDeclaredOutputAttributes)
{
    const auto year = std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:year"));
    const auto month = std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:month"));
    auto script = OSAScript::scriptWithData(appleScriptData);
    script->setOutputAttributes(Array{year, month});
    const auto reset = [&] { year->captured = month->captured = Value(); };
    LogCapture log(false);
    const QString tooMany = QStringLiteral("More output attributes exported by script than specified in the rule.");

    EXPECT_TRUE(script->applyValuesToOutputAttributes(Array{QStringLiteral("2019"), QStringLiteral("05"),
                                                            QStringLiteral("extra"), QStringLiteral("more")},
                                                      tokenAccess()));
    EXPECT_EQ(year->captured.toString(), QStringLiteral("2019"));
    EXPECT_EQ(month->captured.toString(), QStringLiteral("05"));
    EXPECT_EQ(log.count(tooMany), 1);

    reset();
    EXPECT_TRUE(script->applyValuesToOutputAttributes(
        Dictionary{{"month", QStringLiteral("06")}, {"day", QStringLiteral("7")}}, tokenAccess()));
    EXPECT_TRUE(year->captured.isNull());
    EXPECT_EQ(month->captured.toString(), QStringLiteral("06"));
    EXPECT_TRUE(log.text().contains(QStringLiteral(
        "OSAScript returns value for token ferlocustomtoken:day but no such token was declared in the rule.")));

    reset();
    for (const Value& other : {Value(QStringLiteral("2019")), Value(true), Value()})
        EXPECT_FALSE(script->applyValuesToOutputAttributes(other, tokenAccess()));
    EXPECT_TRUE(year->captured.isNull() && month->captured.isNull());
}

TEST(OSAScript, IdentityCopiesAndGoldenDescriptions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sort.js"));
    ASSERT_TRUE(writeFile(file, "function ferloProcessFile() {}"));
    const auto token = std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:year"));

    auto embedded = OSAScript::scriptWithData(QByteArray("\x01\x02" "abc"));
    embedded->setInputAttributes(Array{QStringLiteral("name"), QStringLiteral("file kind")});
    auto referenced = OSAScript::scriptWithPath(file, nullptr);
    referenced->setInputAttributes(Array{});
    referenced->setOutputAttributes(Array{token});
    // These texts enter rule signatures: a change re-runs every rule's actions.
    EXPECT_EQ(embedded->description(), QStringLiteral("<01026162 63>:(name, \"file kind\")-(null)"));
    EXPECT_EQ(referenced->description(), file + QStringLiteral(":()-(<token ferlocustomtoken:year>)"));
    EXPECT_EQ(OSAScript().description(), QStringLiteral("(null):(null)-(null)"));
    EXPECT_EQ(embedded->signature(), embedded->description());

    // Same file, other output attributes: not equal.
    auto sameFile = OSAScript::scriptWithPath(file, nullptr);
    sameFile->setInputAttributes(Array{});
    EXPECT_FALSE(sameFile->isEqual(*referenced));
    sameFile->setOutputAttributes(Array{std::make_shared<TestToken>(QStringLiteral("ferlocustomtoken:year"))});
    EXPECT_TRUE(sameFile->isEqual(*referenced));
    EXPECT_EQ(sameFile->hash(), referenced->hash());
    EXPECT_FALSE(embedded->isEqual(*referenced));

    // A copy owns its alias and deep copies of the arrays.
    const auto copy = std::dynamic_pointer_cast<OSAScript>(referenced->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*referenced));
    EXPECT_NE(copy->scriptAlias(), referenced->scriptAlias());
    EXPECT_NE(copy->outputAttributes().at(0).toObject(), token);
    copy->outputAttributes().at(0).as<TestToken>()->name = QStringLiteral("ferlocustomtoken:other");
    EXPECT_EQ(token->name, QStringLiteral("ferlocustomtoken:year"));
    EXPECT_FALSE(copy->isEqual(*referenced));

    // A file that can no longer be found keeps its identity by its last path.
    const auto before = std::dynamic_pointer_cast<OSAScript>(referenced->copy());
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(referenced->path().isEmpty());
    EXPECT_EQ(referenced->lastKnownPath(), file);
    EXPECT_TRUE(referenced->isEqual(*before));
    EXPECT_EQ(referenced->hash(), before->hash());
    EXPECT_EQ(referenced->description(), QStringLiteral("(null):()-(<token ferlocustomtoken:year>)"));
}

TEST(OSAScript, ErrorInformationBecomesAStatusError)
{
    EXPECT_FALSE(ferloErrorWithOSAErrorInfo(Dictionary{{"NSLocalizedDescription", "no number"}}));
    const auto withMessage = ferloErrorWithOSAErrorInfo(
        Dictionary{{"OSAScriptErrorNumber", -2700}, {"NSLocalizedDescription", "Can't get item 3."}});
    ASSERT_TRUE(withMessage);
    EXPECT_EQ(withMessage->domain, QStringLiteral("NSOSStatusErrorDomain"));
    EXPECT_EQ(withMessage->code, -2700);
    EXPECT_EQ(withMessage->description, QStringLiteral("Can't get item 3."));
    const auto bare = ferloErrorWithOSAErrorInfo(Dictionary{{"OSAScriptErrorNumber", -1708}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->description, ferloErrorStringWithOSStatus(-1708));
    EXPECT_EQ(ferloErrorWithOSAErrorInfo(Dictionary{{"OSAScriptErrorNumber", 12345}})->description,
              QStringLiteral("Script error 12345."));
}

// Scripts of the other platform join their lines with a carriage return;
// an error's range must still be that of the faulty line.
TEST(OSAScript, SyntaxErrorRangesCountEveryKindOfLineEnd)
{
    scripttest::ensureApplication();
    for (const QString& lineEnd : {QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("\n"),
                                   QString(QChar(0x2028))}) {
        const QString faulty = QStringLiteral("return 1 +;");
        const QString source = QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {") + lineEnd
            + QStringLiteral("var a = 1;") + lineEnd + faulty + lineEnd + QStringLiteral("}");
        Dictionary errorInfo;
        EXPECT_FALSE(ComVantorel_FerloJavaScriptRunner::checkSyntax(source, &errorInfo));
        const Dictionary range = errorInfo.value(ferloOSAScriptErrorRangeKey).toDictionary();
        const qsizetype location = range.value(QStringLiteral("location")).toInteger();
        const qsizetype length = range.value(QStringLiteral("length")).toInteger();
        const qsizetype lineStart = source.indexOf(faulty);
        EXPECT_GE(location, lineStart) << lineEnd.toUtf8().toHex().constData();
        EXPECT_LE(location + length, lineStart + faulty.size()) << lineEnd.toUtf8().toHex().constData();
        EXPECT_GT(length, 0) << lineEnd.toUtf8().toHex().constData();
    }
}
