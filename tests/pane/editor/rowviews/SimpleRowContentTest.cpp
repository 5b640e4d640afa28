// The single condition row's widgets over the shipped vocabulary: a stored
// condition of each value type shows in the controls, and editing the
// controls builds the expected condition.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/RecordingTranslator.h"
#include "tests/support/TestSupport.h"

#include "model/rules/PredicateProxyToken.h"
#include "pane/common/fields/UnitField.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/common/pickers/PickerContext.h"
#include "pane/common/pickers/PickerTableView.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "platform/ui/ColorLabelPicker.h"
#include "platform/predicates/ValuePredicate.h"
#include "platform/ui/ValueDisplay.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>

using namespace rowviewstest;

namespace {

// Opens a condition row from a stored condition, or from none, reads what its controls show, edits
// them as a user would and compares the condition the row then builds with an expected one. Most
// checks go through openRow, whose result holds the row, its content and the value area. The first
// test runs a table of value types, while later ones cover translation, list values, new rows,
// switching attributes, templated text and dates. The last test hands two rows the same picker
// context, because the list of picked attributes is shared through it.
class SimpleRowContentTest : public RowsTest {};

// Joins amount and unit into one text such as "2 megabytes", so a table case checks both halves
// with a single string.
QString amountText(ComVantorel_FerloUnitField& field)
{
    return QString::number(field.amountField()->value()) + QLatin1Char(' ') + field.unitPopUp()->currentText();
}

// One line of the table below: the condition to store, what the controls must show for it, and
// optionally an edit with its result. The attribute and operator stay the same through the edit,
// so just the value differs between the two conditions compared.
struct ValueCase {
    const char* name;
    const char* attribute;
    const char* operatorKey;
    Value stored;
    // The name of the value area's page that must be showing for this operator.
    const char* page;
    // What the value controls show of the stored value.
    std::function<QString(Area&)> shown;
    const char* expectedShown;
    // An edit through the controls, and the condition's value after it;
    // no edit for read-only values.
    std::function<void(Area&)> edit;
    // Not read when edit is null; the read-only cases fill it with the stored value.
    Value edited;
};

// Some cases store something other than what is shown. A duration is held in seconds: 3 * 86400
// shows as "3 days", and picking the unit at index 3 keeps the amount 3, giving 3 * 604800. A
// ranking keeps its direction in the sign: -5 shows as "5 smallest", and setting the count to 7
// gives -7. Sizes count in decimal units, so 2000000 is "2 megabytes". An extension typed as
// ".txt" is stored without its dot.
const ValueCase valueCases[] = {
    {"string", "name", "string contains", "invoice", "String Field",
     [](Area& a) { return a.stringField()->text(); }, "invoice",
     [](Area& a) { a.stringField()->setText(QStringLiteral("bill")); }, "bill"},
    {"NOT over a comparison", "name", "string is not", "draft", "String Field",
     [](Area& a) { return a.stringField()->text(); }, "draft",
     [](Area& a) { a.stringField()->setText(QStringLiteral("final")); }, "final"},
    {"extension typed with a dot", "extension", "string is", "pdf", "String Field",
     [](Area& a) { return a.stringField()->text(); }, "pdf",
     [](Area& a) { a.stringField()->setText(QStringLiteral(".txt")); }, "txt"},
    {"number", "subitemCount", "number greater", 12, "Number Field",
     [](Area& a) { return a.numberField()->text(); }, "12",
     [](Area& a) { a.numberField()->setText(QStringLiteral("40")); }, 40},
    {"level", "subfolderLevel", "level is not", 2, "Number Field",
     [](Area& a) { return a.numberField()->text(); }, "2",
     [](Area& a) { a.numberField()->setText(QStringLiteral("3")); }, 3},
    {"boolean", "isInvisible", "boolean is true", true, "None", [](Area&) { return QString(); }, "", nullptr, true},
    {"none", "finderComment", "string is empty", Value(), "None", [](Area&) { return QString(); }, "", nullptr,
     Value()},
    {"bytes", "sizeObject", "bytes greater", 2000000, "Size",
     [](Area& a) { return amountText(*a.sizeField()); }, "2 megabytes",
     [](Area& a) {
         // As a user picks the unit, which the shared field then applies its rules to.
         a.sizeField()->unitPopUp()->setCurrentIndex(0);
         // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the
         // signal is sent by hand.
         emit a.sizeField()->unitPopUp()->activated(0);
         // Zero is the same number of bytes in whichever unit is showing, so the expected value
         // doesn't depend on how the unit change converted the amount.
         a.sizeField()->amountField()->setValue(0);
     },
     0},
    {"time interval", "dateAdded", "date in the last", 3 * 86400, "Duration",
     [](Area& a) { return amountText(*a.durationField()); }, "3 days",
     [](Area& a) { a.durationField()->unitPopUp()->setCurrentIndex(3); }, 3 * 604800},
    {"date as key path", "modificationDate", "date before", keyPath("creationDate"), "Date",
     [](Area& a) { return a.datePopUp()->currentText() + (a.datePicker()->isHidden() ? "" : " +picker"); },
     "Date Created",
     [](Area& a) { choose(*a.datePopUp(), QStringLiteral("today")); }, keyPath("today")},
    {"specific date", "accessDate", "date after", platform::Date(700000000.0), "Date",
     [](Area& a) {
         // The time is turned to UTC because the expected text must not depend on the machine's
         // time zone. The stored 700000000 counts seconds from the start of 2001, which gives
         // 2023-03-08T20:26:40Z, while the edit below uses Unix time. The " +picker" suffix tells
         // whether the date picker is showing.
         return a.datePopUp()->currentText() + " "
              + a.datePicker()->dateTime().toUTC().toString(Qt::ISODate) + (a.datePicker()->isHidden() ? "" : " +picker");
     },
     "specific date 2023-03-08T20:26:40Z +picker",
     [](Area& a) { a.datePicker()->setDateTime(QDateTime::fromSecsSinceEpoch(1700000000)); },
     platform::Date::fromUnixTime(1700000000)},
    {"color", "labelColor", "color is not", 2, "Color",
     [](Area& a) { return QString::number(a.colorPicker()->value()); }, "2",
     [](Area& a) { QTest::keyClick(a.colorPicker(), Qt::Key_Right); }, 3},
    {"ranking", "subitemCount", "number among the largest", -5, "Combo",
     [](Area& a) { return a.rankingCountField()->text() + " " + a.rankingPopUp()->currentText(); }, "5 smallest",
     [](Area& a) { a.rankingCountField()->setValue(7); }, -7},
    {"kind", "typeObject", "kind is", "public.image", "Kind", [](Area& a) { return a.kindPopUp()->currentText(); },
     "Image", [](Area& a) { pickInPopUp(*a.kindPopUp(), QStringLiteral("Movie")); }, "public.movie"},
    {"kind by name", "typeObject", "kind is", "ferlokind:PDF document", "Kind",
     [](Area& a) { return a.kindPopUp()->currentText(); }, "PDF document",
     [](Area& a) { pickInPopUp(*a.kindPopUp(), QStringLiteral("Text")); }, "public.text"},
    {"tags", "tags", "tags contain", Array{"work", "2026"}, "Tags",
     [](Area& a) { return a.tagField()->tagNames().join(','); }, "work,2026",
     [](Area& a) {
         a.tagField()->setFocus();
         // Without this the typed text could land before or inside the stored tags, and the
         // expected order has "home" last.
         a.tagField()->moveCursor(QTextCursor::End);
         // The comma ends the tag, so "home" becomes a finished third entry.
         QTest::keyClicks(a.tagField(), QStringLiteral("home,"));
     },
     Array{"work", "2026", "home"}},
};

// Runs the table twice over for an editable case: first the stored value must show and come back
// unchanged, then the edit must give the new value with the same attribute and operator.
TEST_F(SimpleRowContentTest, StoredValuesShowInTheirControlsAndEditsBuildTheCondition)
{
    for (const ValueCase& c : valueCases) {
        // Names the case in a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.name);
        const OpenRow open = openRow(leaf(c.attribute, c.operatorKey, c.stored));
        // Content is null for a condition that has no editor, and the lines below dereference it.
        // A failure here ends the whole test, so later cases don't run.
        ASSERT_TRUE(open.content);
        SimpleContent& content = open.simple();
        // Compares the key stored with the item and not its title, which depends on the language.
        EXPECT_EQ(selected(*content.attributePopUp()), QString::fromUtf8(c.attribute));
        EXPECT_EQ(selected(*content.operatorPopUp()), QString::fromUtf8(c.operatorKey));
        EXPECT_EQ(open.area().pageName(), c.page);
        EXPECT_EQ(c.shown(open.area()), QString::fromUtf8(c.expectedShown));
        // Showing the value changes nothing in the condition.
        EXPECT_TRUE(sameCondition(open.criteria(), leaf(c.attribute, c.operatorKey, c.stored)));
        if (!c.edit)
            continue;
        // Created after the row is open, so signals sent while it was being filled don't count as
        // edits.
        QSignalSpy changed(open.content.get(), &Content::changed);
        c.edit(open.area());
        // A lower bound, because one edit may take several steps: the size case changes both unit
        // and amount, and the tags case types five keys.
        EXPECT_GE(changed.count(), 1);
        EXPECT_TRUE(sameCondition(open.criteria(), leaf(c.attribute, c.operatorKey, c.edited)));
    }
}

// The attribute, the operator and the file kinds the row's pop-ups show are
// the vocabulary's texts in the user's language, looked up under the
// vocabulary's context (a kind's name told from the same word for an action),
// and so are the units of amounts.
TEST_F(SimpleRowContentTest, ThePopUpsShowTheVocabularysTextsTranslated)
{
    ferlotest::RecordingTranslator translator;
    // Installed before the row is opened, so that the pop-ups are filled with the translator
    // already in place.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const OpenRow open = openRow(leaf("typeObject", "kind is", "public.image"));
    ASSERT_TRUE(open.content);
    SimpleContent& content = open.simple();
    const QString context = QString::fromUtf8(ComVantorel_FerloVocabularyTexts::context);
    EXPECT_EQ(content.attributePopUp()->currentText(), translator.quoted(QStringLiteral("Kind")));
    // An item that isn't selected is looked up as well, so the check covers the list and not just
    // the current text.
    EXPECT_NE(content.attributePopUp()->findText(translator.quoted(QStringLiteral("Date Added"))), -1);
    // The shown text alone can't tell which context was used for the lookup, so the translator is
    // asked what it received.
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("Kind")));
    EXPECT_EQ(content.operatorPopUp()->currentText(), translator.quoted(QStringLiteral("is")));
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("is not")));
    EXPECT_EQ(open.area().kindPopUp()->currentText(), translator.quoted(QStringLiteral("Image")));
    // The third argument is the disambiguation that marks "Archive" as a kind; a lookup without it
    // could return the text meant for the action.
    EXPECT_TRUE(translator.wasAsked(context, QStringLiteral("Archive"),
                                    QString::fromUtf8(ComVantorel_FerloVocabularyTexts::kindDisambiguation)));
    // The units of durations, which the vocabulary leaves to the field.
    const OpenRow interval = openRow(leaf("dateAdded", "date in the last", 3 * 86400));
    ASSERT_TRUE(interval.content);
    // The number stays as it is and just the unit is translated, hence the plain "3 " in front.
    EXPECT_EQ(amountText(*interval.area().durationField()),
              QStringLiteral("3 ") + translator.quoted(QStringLiteral("days")));
    // Later tests compare untranslated texts such as "Date Created", so the translator must not
    // stay installed.
    QCoreApplication::removeTranslator(&translator);
}

// The pop-up shows a title, "Blue", while the condition holds the template's element, "blue".
// Choosing 0 must therefore store "red" and not a title or a number.
TEST_F(SimpleRowContentTest, ListValuesShowAndChooseTheirTemplateElement)
{
    // The same small schema goes to both leaf and openRow, because the attribute and operator keys
    // used here belong to it.
    const OpenRow open = openRow(leaf("colour", "listed is", "blue", smallSchema()), smallSchema());
    ASSERT_TRUE(open.content);
    EXPECT_EQ(open.area().pageName(), "PopUp");
    EXPECT_EQ(open.area().listPopUp()->currentText(), "Blue");
    choose(*open.area().listPopUp(), qsizetype(0));
    EXPECT_TRUE(sameCondition(open.criteria(), leaf("colour", "listed is", "red", smallSchema())));
}

// A row opened with no condition starts on "name" and "string is", but its text is empty, so it
// yields no condition. Typing is enough to complete it; neither pop-up has to be touched.
TEST_F(SimpleRowContentTest, NewRowShowsTheFirstAttributeAndStaysOutUntilSomethingIsTyped)
{
    const OpenRow open = openRow(nullptr);
    SimpleContent& content = open.simple();
    EXPECT_EQ(selected(*content.attributePopUp()), "name");
    EXPECT_EQ(selected(*content.operatorPopUp()), "string is");
    EXPECT_EQ(open.area().pageName(), "String Field");
    // A null condition is how an unfinished row stays out of the sheet's result.
    EXPECT_FALSE(open.criteria());

    QTest::keyClicks(open.area().stringField(), QStringLiteral("report"));
    EXPECT_TRUE(sameCondition(open.criteria(), leaf("name", "string is", "report")));
}

// Walks one row through several attributes. The row remembers the operator last used for a type,
// so returning to that type brings the operator back, and text typed earlier survives the time its
// control was not showing.
TEST_F(SimpleRowContentTest, ChangingTheAttributeSwapsTheValueControlAndKeepsEachTypesOperator)
{
    const OpenRow open = openRow(leaf("name", "string ends with", "pdf"));
    SimpleContent& content = open.simple();
    QSignalSpy layout(open.content.get(), &Content::layoutChanged);

    // choose reports whether the item could be chosen; going on after a failure would test the
    // wrong attribute.
    ASSERT_TRUE(choose(*content.attributePopUp(), QStringLiteral("sizeObject")));
    EXPECT_EQ(open.area().pageName(), "Size");
    // Bytes haven't been used in this row yet, so their default operator appears.
    EXPECT_EQ(selected(*content.operatorPopUp()), "bytes greater");
    EXPECT_GE(layout.count(), 1);
    ASSERT_TRUE(choose(*content.operatorPopUp(), QStringLiteral("bytes among the largest")));
    // The attribute is unchanged here: the operator alone can replace the value control, from an
    // amount with a unit to a ranking count.
    EXPECT_EQ(open.area().pageName(), "Combo");

    // Another attribute of the first type gets that type's operator, and the typed text is still there.
    ASSERT_TRUE(choose(*content.attributePopUp(), QStringLiteral("basename")));
    EXPECT_EQ(selected(*content.operatorPopUp()), "string ends with");
    EXPECT_EQ(open.area().pageName(), "String Field");
    EXPECT_EQ(open.area().stringField()->text(), "pdf");
    EXPECT_TRUE(sameCondition(open.criteria(), leaf("basename", "string ends with", "pdf")));

    // Back to bytes for the second time: the operator chosen above returns, not the default "bytes
    // greater" seen the first time.
    ASSERT_TRUE(choose(*content.attributePopUp(), QStringLiteral("sizeObject")));
    EXPECT_EQ(selected(*content.operatorPopUp()), "bytes among the largest");

    // This choice is not an attribute and has nothing to compare, so operator and value area hide
    // and the condition is a constant true predicate.
    ASSERT_TRUE(choose(*content.attributePopUp(), ComVantorel_FerloConditionMenus::anyFileValue()));
    EXPECT_TRUE(content.operatorPopUp()->isHidden());
    EXPECT_TRUE(open.area().isHidden());
    EXPECT_TRUE(sameCondition(open.criteria(), platform::ValuePredicate::predicateWithValue(true)));
}

// Validity and condition are asked of the row itself, and both must say that it isn't ready,
// although its value control already holds something.
TEST_F(SimpleRowContentTest, ARowWithoutOperatorHidesThePopUpAndBuildsNothing)
{
    // "flag" offers one operator: no pop-up, and the value (YES) that the
    // controls always hold must not make the row valid.
    const OpenRow open = openRow(nullptr, smallSchema());
    SimpleContent& content = open.simple();
    ASSERT_TRUE(choose(*content.attributePopUp(), QStringLiteral("flag")));
    EXPECT_TRUE(content.operatorPopUp()->isHidden());
    EXPECT_EQ(content.operatorPopUp()->count(), 0);
    EXPECT_EQ(open.area().pageName(), "None");
    EXPECT_FALSE(open.row->isValid());
    EXPECT_FALSE(open.row->criteria());
}

// Builds a condition from typed text, then opens a second row from it. Reading the text back must
// take off what the operator's template added and leave the same characters alone where the user
// typed them, as with "*" as the whole text.
TEST_F(SimpleRowContentTest, TemplatedTextReopensAsTypedEvenWithTheTemplatesLiterals)
{
    const struct {
        const char* operatorKey;
        const char* typed;
    } cases[] = {{"around", "a*b"}, {"around", "*"}, {"suffix", "x.bak"}, {"twice", "a-b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operatorKey) + " " + c.typed);
        // Declared outside the inner block because the condition must outlive the row that built
        // it.
        PredicatePtr built;
        {
            // This row is gone before the second one opens, so the text found there can come only
            // from the condition.
            const OpenRow open = openRow(nullptr, smallSchema());
            ASSERT_TRUE(choose(*open.simple().attributePopUp(), QStringLiteral("label")));
            ASSERT_TRUE(choose(*open.simple().operatorPopUp(), QString::fromUtf8(c.operatorKey)));
            QTest::keyClicks(open.area().stringField(), QString::fromUtf8(c.typed));
            built = open.criteria();
            ASSERT_TRUE(built);
        }
        const OpenRow reopened = openRow(built, smallSchema());
        ASSERT_TRUE(reopened.content);
        EXPECT_EQ(reopened.area().stringField()->text(), QString::fromUtf8(c.typed));
        // The text could look right while the condition had changed, so the reopened row must also
        // build the same condition again.
        EXPECT_TRUE(sameCondition(reopened.criteria(), built));
    }
}

// Covers the right-hand side of a date comparison: which dates can be chosen, and when the picker
// appears and disappears.
TEST_F(SimpleRowContentTest, DateChoicesOfferNoSelfComparisonAndShowThePickerOnlyForASpecificDate)
{
    const OpenRow open = openRow(leaf("creationDate", "date before", keyPath("modificationDate")));
    QComboBox& dates = *open.area().datePopUp();
    // Makes sure the item exists. Otherwise the next check could pass because the date was
    // missing, when the rule is that it is listed but can't be chosen.
    ASSERT_GE(dates.findData(QStringLiteral("creationDate")), 0);
    EXPECT_FALSE(isChoosable(dates, QStringLiteral("creationDate")));
    EXPECT_TRUE(isChoosable(dates, QStringLiteral("modificationDate")));
    // isHidden tells whether the widget itself is hidden; isVisible would also be false whenever a
    // parent isn't shown.
    EXPECT_TRUE(open.area().datePicker()->isHidden());

    // Starts counting after the row is open, because the check below expects exactly one layout
    // change for the picker appearing.
    QSignalSpy layout(open.content.get(), &Content::layoutChanged);
    ASSERT_TRUE(choose(dates, ComVantorel_FerloConditionMenus::specificDateValue));
    EXPECT_FALSE(open.area().datePicker()->isHidden());
    EXPECT_EQ(layout.count(), 1);
    // Choosing a specific date gives a condition at once, before the user touches the picker.
    ASSERT_TRUE(open.criteria());
    ASSERT_TRUE(choose(dates, QStringLiteral("today")));
    EXPECT_TRUE(open.area().datePicker()->isHidden());
    EXPECT_TRUE(sameCondition(open.criteria(), leaf("creationDate", "date before", keyPath("today"))));
}

// The compared value is a token object and not a key path. The pop-up shows its display name,
// "When", and the row must hand back the same token instead of turning it into a specific date.
TEST_F(SimpleRowContentTest, ADateComparedWithACustomTokenReopensWithThatToken)
{
    const Value token(ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("when"), QStringLiteral("When")));
    const OpenRow open = openRow(leaf("creationDate", "date before", token));
    ASSERT_TRUE(open.content);
    EXPECT_EQ(open.area().datePopUp()->currentText(), "When");
    EXPECT_TRUE(open.area().datePicker()->isHidden());
    EXPECT_TRUE(sameCondition(open.criteria(), leaf("creationDate", "date before", token)));
}

// Only the attribute and operator are chosen; the value control is left alone. Unlike an empty
// text field, these controls show a usable value from the start, so the condition must exist
// without an edit.
TEST_F(SimpleRowContentTest, NewValuesOfTheFixedControlsAreStoredAsShown)
{
    // A duration first shows as one hour, a size as 0, a colour as none
    // and a ranking count as 1: the condition holds the same.
    const struct {
        const char* attribute;
        const char* operatorKey;
        // Durations are in seconds, so one hour is 3600. The ranking's 1 is positive because the
        // count starts on the largest side; the smallest would be negative.
        Value expected;
    } cases[] = {
        {"dateAdded", "date in the last", 3600},
        {"sizeObject", "bytes less", 0},
        {"labelColor", "color is", 0},
        {"sizeObject", "bytes among the largest", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operatorKey);
        // A new row per case, since a row used before would carry over its remembered operators
        // and values.
        const OpenRow open = openRow(nullptr);
        ASSERT_TRUE(choose(*open.simple().attributePopUp(), QString::fromUtf8(c.attribute)));
        ASSERT_TRUE(choose(*open.simple().operatorPopUp(), QString::fromUtf8(c.operatorKey)));
        EXPECT_TRUE(sameCondition(open.criteria(), leaf(c.attribute, c.operatorKey, c.expected)));
    }
}

// A condition that can't be edited must not be lost. The row still exists and reports itself as
// preserved, but creating its content returns null, so callers have to check for that.
TEST_F(SimpleRowContentTest, ConditionsWithoutEditorsStayPreservedRowsWithoutContent)
{
    const PredicatePtr script = leaf("shellScript", "shell script passes", "test -s \"$1\"");
    const Row::Ptr row = Row::controllerForCriteria(script, shippedSchema());
    // The null check comes first, so a missing row fails the test instead of crashing it.
    ASSERT_TRUE(row && row->isPreserved());
    EXPECT_EQ(Content::create(*row, nullptr), nullptr);
}

} // namespace

namespace {

using AttributePicker = ComVantorel_FerloSpotlightAttributeController;

// A catalogue of one built-in and one metadata attribute, answered at once.
ComVantorel_FerloPickerListLoader::Source twoAttributes()
{
    using PickerRow = ComVantorel_FerloPickerRow;
    return {[] { return QList<PickerRow>{{"dateTaken", "Date Taken (Ferlo)", "When the photo was taken", true}}; },
            [] { return QStringList{QStringLiteral("kMDItemAuthors")}; },
            [](const QString& name) -> std::optional<PickerRow> { return PickerRow{name, "Authors", "Who made it", false}; }};
}

// "Other…" opens the sheet's attribute picker on the attribute pop-up: a
// cancel keeps the attribute; a picked one becomes the row's, with its type's
// operators, and joins the list every row's pop-up shows.
TEST_F(SimpleRowContentTest, OtherOpensTheAttributePickerAndThePickedAttributeJoinsTheSheetsList)
{
    // Gets its own empty cache, so nothing loaded elsewhere can show up. It is declared before the
    // rows because the context passes them a plain pointer to it, and it must outlive them.
    AttributePicker picker(std::make_shared<AttributePicker::Cache>(), twoAttributes());
    OpenRow open = openRow(leaf("name", "string contains", "x"));
    ComVantorel_FerloPickerContext context;
    context.attributePicker = &picker;
    open.simple().setPickerContext(context);
    open.content->show();
    QComboBox& attributes = *open.simple().attributePopUp();
    // The attribute key and type class are read from the concrete row, so the test sees the model
    // change and not just the pop-up's text.
    const auto* row = dynamic_cast<const ComVantorel_FerloSimpleCriteriaController*>(open.row.get());
    ASSERT_TRUE(row);
    // Used for both the cancelled and the completed pick. "Other…" is a command and not an
    // attribute, so the pop-up must return to the row's own title straight away. The lambda then
    // waits until the picker is visible and has finished loading; before that its table may have
    // no row to select.
    const auto openPicker = [&] {
        EXPECT_TRUE(pickInPopUp(attributes, QStringLiteral("Other\u2026")));
        EXPECT_EQ(attributes.currentText(), row->attributeKey() == "name" ? "Name" : "Authors")
            << "the pop-up shows the row's attribute while the picker is open";
        return QTest::qWaitFor([&] { return picker.popover() && picker.popover()->isVisible() && !picker.isLoading(); },
                               10000);
    };

    ASSERT_TRUE(openPicker());
    picker.close();
    // Lets queued work run, so that a late change of the attribute after the cancel would be
    // caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(row->attributeKey(), "name");
    // The list is reached through a pointer in the context, so additions made by a row are visible
    // here.
    EXPECT_FALSE(context.catalogueAttributes->contains("ferlospot:kMDItemAuthors"));

    // Created after the cancelled attempt, so the count belongs to the real pick.
    QSignalSpy changed(open.content.get(), &Content::changed);
    ASSERT_TRUE(openPicker());
    // The search narrows the table, so that row 0 is the wanted attribute.
    picker.panel()->searchField()->setText(QStringLiteral("Authors"));
    picker.panel()->table()->selectRow(0);
    // The signal carries no row, so the selection must be made before it is sent.
    emit picker.panel()->table()->rowPicked();
    // The pick may reach the row after the signal returns, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->attributeKey() == "ferlospot:kMDItemAuthors"; }, ferlotest::generousWaitMs));
    EXPECT_EQ(attributes.currentText(), "Authors");
    // The type changes from text to words, so the old "string contains" no longer applies and the
    // operator list is replaced.
    EXPECT_EQ(row->typeClass(), "words");
    EXPECT_EQ(open.simple().operatorPopUp()->itemData(0).toString(), "words contain");
    // Exactly one entry: the cancelled attempt added nothing and the pick was added once, under
    // its name with the "ferlospot:" prefix.
    EXPECT_EQ(*context.catalogueAttributes, QStringList{"ferlospot:kMDItemAuthors"});
    EXPECT_GE(changed.count(), 1);

    // Another row of the sheet lists it too.
    OpenRow other = openRow(leaf("name", "string contains", "y"));
    // This row never opened the picker; it learns of the attribute through the shared context
    // alone.
    other.simple().setPickerContext(context);
    EXPECT_GE(other.simple().attributePopUp()->findData(QStringLiteral("ferlospot:kMDItemAuthors")), 0);
}

} // namespace
