/*
 * Archives actions, decodes the bytes again and compares parameter, options, flag and dynamic type
 * with what went in or with a written-out expectation. Where an archive has to differ from what
 * the archiver writes, the bytes pass through OpenedArchive in between: it parses them, an edit
 * changes the shared entries in place, and data() serialises the changed tree for decodeAction. An
 * edit must therefore come before data() is called.
 */
#include "ActionTestSupport.h"

#include "model/scripts/ShellScript.h"
#include "model/tokens/TimeRecurrence.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using actiontest::Action;
using actiontest::makeAction;
using actiontest::TestStampAction;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class ActionCodingTest : public ::testing::Test {
protected:
    // Runs before every test, so registering the same classes again in one process has to be
    // harmless.
    void SetUp() override { actiontest::registerTestActions(); }
};

// An archive opened as a property list, to look at the action's own entry or
// to change it as an older or damaged writer would have left it.
class OpenedArchive {
public:
    explicit OpenedArchive(const QByteArray& data) : root_(platform::PropertyList::read(data).toDictionary()) {}

    // The entries are shared: changes to them are changes to the archive.
    Dictionary entry() const { return object(root_.value(QStringLiteral("$top")).toDictionary().value("root")); }
    // The action's entry holds only a reference under "$class", so a second lookup is needed. A
    // change here affects every object in the archive that refers to the same class entry.
    Dictionary classEntry() const { return object(entry().value(QStringLiteral("$class"))); }
    QByteArray data() const { return platform::PropertyList::write(root_, platform::PropertyListFormat::Binary); }

private:
    // A reference is a UID whose index is a position in "$objects": UID 1 gives the second
    // element. The result is taken as a dictionary, so this suits objects and class entries, not
    // plain strings.
    Dictionary object(const Value& reference) const
    {
        const Array objects = root_.value(QStringLiteral("$objects")).toArray();
        return objects.at(static_cast<qsizetype>(reference.toUid().index)).toDictionary();
    }
    Dictionary root_;
};

// Action is the only class allowed for the root object. Callers recognise failure by the null
// pointer and read the reason from `error`.
std::shared_ptr<Action> decodeAction(const QByteArray& data, platform::Error* error)
{
    return platform::KeyedUnarchiver::unarchivedObject(data, {Action::archivedClassName()}, error).as<Action>();
}

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. After a failure the test goes on with whatever bytes came back.
QByteArray archive(const std::shared_ptr<Action>& action)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(action), &error);
    EXPECT_FALSE(error.isSet()) << error.description.toStdString();
    return data;
}

std::shared_ptr<ComVantorel_FerloTimeRecurrence> recurrence()
{
    auto recurrence = ComVantorel_FerloTimeRecurrence::timeRecurrence();
    recurrence->setHour(8);
    recurrence->setMinute(30);
    return recurrence;
}

} // namespace

TEST_F(ActionCodingTest, ParameterAndOptionsSurviveAnArchiveButTheLegacyFlagIsNeverWritten)
{
    const Dictionary options{
        {"overwrite", true},
        {"nested", Dictionary{{"list", Array{1, "two", 2.5}}, {"folder", "/home/ana"}}},
        {"script", std::make_shared<ComVantorel_FerloShellScript>("/bin/sh", QByteArray("echo hi"))},
    };
    const struct {
        const char* name;
        std::shared_ptr<Action> action;
    } cases[] = {
        {"text and options", makeAction("Invoices 2024", options, true)},
        {"base action, nothing set", std::make_shared<Action>()},
        // The parameter may be of any registered class.
        {"object parameter", makeAction(recurrence())},
        {"list parameter", makeAction(Array{"a", Dictionary{{"b", 1}}})},
    };
    for (const auto& c : cases) {
        const QByteArray data = archive(c.action);
        const Dictionary entry = OpenedArchive(data).entry();
        // A null parameter is left out of the entry, while "options" must be there even for the
        // base action with nothing set.
        EXPECT_EQ(entry.contains(QStringLiteral("parameter")), !c.action->parameter().isNull()) << c.name;
        EXPECT_TRUE(entry.contains(QStringLiteral("options"))) << c.name;
        EXPECT_FALSE(entry.contains(QStringLiteral("option"))) << c.name;

        platform::Error error;
        const auto decoded = decodeAction(data, &error);
        ASSERT_TRUE(decoded) << c.name << ": " << error.description.toStdString();
        // Through a reference typeid yields the dynamic type, so a TestStampAction that came back
        // as a plain Action would fail. Applied to the shared pointers it would compare equal
        // every time.
        const auto& decodedAction = *decoded;
        const auto& storedAction = *c.action;
        EXPECT_EQ(typeid(decodedAction), typeid(storedAction)) << c.name;
        EXPECT_TRUE(decoded->parameter().isEqual(c.action->parameter())) << c.name;
        EXPECT_TRUE(decoded->options().isEqual(c.action->options())) << c.name;
        EXPECT_FALSE(decoded->option()) << c.name;
    }
}

TEST_F(ActionCodingTest, ArchivesOfEarlierWritersDecode)
{
    using Edit = std::function<void(const OpenedArchive&)>;
    const struct {
        const char* name;
        std::shared_ptr<Action> action;
        Edit edit;
        // type_info cannot be copied. The reference stays valid because the objects typeid names
        // live until the program ends.
        const std::type_info& type;
        bool option;
        // The expected options as description() prints them: true appears as 1, and an archive
        // without the key must give an empty dictionary, "{}".
        const char* options;
    } cases[] = {
        {"with the legacy flag", makeAction("Invoices", {{"overwrite", true}}),
         [](const OpenedArchive& a) { a.entry().setValue(QStringLiteral("option"), true); }, typeid(TestStampAction),
         true, "{overwrite = 1;}"},
        {"without options", makeAction("Invoices", {{"overwrite", true}}),
         [](const OpenedArchive& a) { a.entry().remove(QStringLiteral("options")); }, typeid(TestStampAction), false,
         "{}"},
        {"under the old class name", makeAction<Action>("Invoices", {{"overwrite", true}}),
         [](const OpenedArchive& a) {
             // Name and class chain are both replaced, so neither still holds the present name.
             // The action is made as a plain Action because that is the type the old name has to
             // resolve to.
             a.classEntry().setValue(QStringLiteral("$classname"), "FerloAction");
             a.classEntry().setValue(QStringLiteral("$classes"), Array{"FerloAction", "NSObject"});
         },
         typeid(Action), false, "{overwrite = 1;}"},
    };
    for (const auto& c : cases) {
        const OpenedArchive opened(archive(c.action));
        c.edit(opened);
        platform::Error error;
        const auto decoded = decodeAction(opened.data(), &error);
        ASSERT_TRUE(decoded) << c.name << ": " << error.description.toStdString();
        const auto& decodedAction = *decoded;
        EXPECT_EQ(typeid(decodedAction), c.type) << c.name;
        EXPECT_EQ(decoded->parameter().toString(), QStringLiteral("Invoices")) << c.name;
        EXPECT_EQ(decoded->option(), c.option) << c.name;
        EXPECT_EQ(Value(decoded->options()).description(), QString::fromUtf8(c.options)) << c.name;
    }
}

TEST_F(ActionCodingTest, OptionsThatAreNoDictionaryOrHoldForeignClassesFailTheDecode)
{
    const struct {
        const char* name;
        std::shared_ptr<Action> action;
        std::function<void(const OpenedArchive&)> edit;
    } cases[] = {
        {"options refer to the parameter's text", makeAction("Invoices"),
         [](const OpenedArchive& a) {
             // Copies the reference, not the text. It still points at an existing object, but that
             // object is the string "Invoices" and not a dictionary.
             a.entry().setValue(QStringLiteral("options"), a.entry().value(QStringLiteral("parameter")));
         }},
        // A recurrence is a fine parameter, but no option value.
        {"options hold a recurrence", makeAction("Invoices", {{"when", recurrence()}}), [](const OpenedArchive&) {}},
    };
    for (const auto& c : cases) {
        // archive() expects success for both cases, so the recurrence in the options is accepted
        // when written and refused only when decoded.
        const OpenedArchive opened(archive(c.action));
        c.edit(opened);
        platform::Error error;
        EXPECT_FALSE(decodeAction(opened.data(), &error)) << c.name;
        EXPECT_TRUE(error.isSet()) << c.name;
    }
}
