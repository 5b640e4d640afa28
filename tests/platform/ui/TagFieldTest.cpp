// The kit's tag field: typed text becoming tags, the completion list's rows
// (filtered or not, with a subclass's extra rows and divider), the arrow
// keys stepping over the divider, choosing a row, and the value round trip.

#include "platform/ui/TagField.h"
#include "platform/ui/TagToken.h"
#include "tests/platform/ui/FieldElementsText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using platform::Array;
using platform::ObjectPtr;
using platform::Value;
using platform::ui::TagField;
using platform::ui::TagToken;

namespace {

// Two rows of its own and a divider before the tags, as a program adds them.
class ExtraRowsField : public TagField {
public:
    using TagField::TagField;
    // The two named rows take 0 and 1 and the divider takes 2, so with nothing typed the first tag
    // is on row 3. The tests below rely on these numbers.
    QList<ExtraRow> extraCompletionRows() const override
    {
        return {{QStringLiteral("First"), {}, false}, {QStringLiteral("Second"), {}, false}, {{}, {}, true}};
    }
    // Records the row instead of acting on it, so a test can tell an extra row from a tag, which
    // becomes an element of the field.
    void extraRowChosen(int row) override { chosen.append(row); }
    QList<int> chosen;
};

// Shows one field in a real window with a fixed set of tags. The field may be a subclass made by
// the caller; the window owns it from then on.
struct Window {
    explicit Window(TagField* made = new TagField) : field(made)
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding the field to the layout makes it a child of the window, which deletes it. A
        // caller must not delete it as well.
        layout->addWidget(field);
        layout->addStretch(1);
        // "Invoices" and "invented" start with the same letters in different case, so typing "inv"
        // finds both of them.
        field->setTagSource([] {
            return QStringList{QStringLiteral("Invoices"), QStringLiteral("Work"), QStringLiteral("invented"),
                               QStringLiteral("Home")};
        });
        window.resize(400, 300);
        window.show();
        field->setFocus();
    }
    QWidget window;
    TagField* field;
};

using fieldtest::describe;

} // namespace

TEST(TagFieldTest, CompletionRowsCountExtraRowsOnlyWhileNothingIsTyped)
{
    struct Case {
        const char* typed;
        bool extraRows;
        int count;
        QList<std::pair<int, QString>> rowTags; // row, its tag ("" for none)
    };
    // With nothing typed there are 4 tags, or 3 + 4 = 7 rows with the extra ones, and the tags
    // then sit on rows 3 to 6. Typing "inv" leaves 2 rows either way, with the tags starting at 0
    // again. Rows -1 and one past the end give an empty name.
    const QList<Case> cases{
        {"", false, 4, {{0, QStringLiteral("Invoices")}, {3, QStringLiteral("Home")}, {4, {}}, {-1, {}}}},
        {"", true, 7, {{0, {}}, {1, {}}, {2, {}}, {3, QStringLiteral("Invoices")}, {6, QStringLiteral("Home")},
                       {7, {}}}},
        {"inv", false, 2, {{0, QStringLiteral("Invoices")}, {1, QStringLiteral("invented")}, {2, {}}}},
        {"inv", true, 2, {{0, QStringLiteral("Invoices")}, {1, QStringLiteral("invented")}, {2, {}}}},
        {"zz", true, 0, {{0, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.extraRows ? " with extra rows" : ""));
        Window window(c.extraRows ? new ExtraRowsField : new TagField);
        QTest::keyClicks(window.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(window.field->completionItemCount(), c.count);
        for (const auto& [row, expected] : c.rowTags)
            EXPECT_EQ(window.field->tagForCompletionRow(row), expected) << row;
        // Row 2 is the divider just while the extra rows are displayed; once something is typed it
        // is an ordinary number past or among the tags.
        EXPECT_EQ(window.field->isDividerRow(2), c.extraRows && !*c.typed);
    }
}

TEST(TagFieldTest, HeldTagsAreNotOffered)
{
    Window window;
    window.field->setTagValue({Value(QStringLiteral("Work"))});
    // The remaining tags keep the order in which the source gave them.
    EXPECT_EQ(window.field->completionTags(),
              (QStringList{QStringLiteral("Invoices"), QStringLiteral("invented"), QStringLiteral("Home")}));
}

TEST(TagFieldTest, ArrowKeysStepOverTheDividerBothWays)
{
    struct Case {
        const char* what;
        int start;   // -1: nothing selected
        QList<int> keys;
        int expected;
    };
    // The rows run from 0 to 6 with the divider on 2. Three presses of Down from 0 therefore go 1,
    // 3, 4, and the ends neither wrap round nor clear the selection.
    const QList<Case> cases{
        {"down from nothing", -1, {Qt::Key_Down}, 0},
        {"down over the divider", 1, {Qt::Key_Down}, 3},
        {"up over the divider", 3, {Qt::Key_Up}, 1},
        {"down at the end stays", 6, {Qt::Key_Down}, 6},
        {"up at the top stays", 0, {Qt::Key_Up}, 0},
        {"down three times", 0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* field = new ExtraRowsField;
        Window window(field);
        field->showCompletions();
        ASSERT_TRUE(field->isShowingCompletions());
        // The start is set directly, so each case tests its own key presses and not the way to the
        // starting row.
        field->selectCompletionRow(c.start);
        for (int key : c.keys)
            QTest::keyClick(field, Qt::Key(key));
        EXPECT_EQ(field->selectedCompletionRow(), c.expected);
    }
    // The divider itself cannot be selected.
    auto* field = new ExtraRowsField;
    Window window(field);
    field->showCompletions();
    field->selectCompletionRow(1);
    // Asking for the divider leaves the earlier selection as it was, rather than clearing it or
    // moving on to row 3.
    field->selectCompletionRow(2);
    EXPECT_EQ(field->selectedCompletionRow(), 1);
}

TEST(TagFieldTest, TagsAreTypedCompletedAndDeleted)
{
    struct Case {
        const char* what;
        const char* typed;
        int caret; // where `then` is typed; -1: where the typing left it
        const char* then;
        QList<int> keys;
        const char* expected;
    };
    // In the expected text a finished tag stands in <> and text still being typed in []. Opening
    // the list selects nothing: the first Down reaches row 0, so "inv" needs one Down for
    // "Invoices" and two for "invented". Trimming leaves the space inside "Two words" alone.
    const QList<Case> cases{
        {"a comma ends a tag", "Red,Blue,", -1, "", {}, "<Red><Blue>"},
        {"Enter ends a tag", "Red", -1, "", {Qt::Key_Return}, "<Red>"},
        {"spaces around are trimmed", "  Two words , x", -1, "", {Qt::Key_Return}, "<Two words><x>"},
        {"Down then Enter completes", "inv", -1, "", {Qt::Key_Down, Qt::Key_Return}, "<Invoices>"},
        {"the second completion", "inv", -1, "", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "<invented>"},
        {"Backspace deletes the tag before the caret", "Red,Blue,", -1, "", {Qt::Key_Backspace}, "<Red>"},
        {"Escape closes, the text stays typed", "wo", -1, "", {Qt::Key_Escape}, "[wo]"},
        {"typed between tags stays there", "A,B,", 1, "x,", {}, "<A><x><B>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window window;
        QTest::keyClicks(window.field, QString::fromUtf8(c.typed));
        if (c.caret >= 0) {
            QTextCursor cursor = window.field->textCursor();
            // A finished tag takes one position whatever its length. After "A,B," the tags fill
            // positions 0 and 1, so a caret at 1 stands between them.
            cursor.setPosition(c.caret);
            window.field->setTextCursor(cursor);
        }
        QTest::keyClicks(window.field, QString::fromUtf8(c.then));
        for (int key : c.keys)
            QTest::keyClick(window.field, Qt::Key(key));
        EXPECT_EQ(describe(window.field->elements()), QString::fromUtf8(c.expected));
    }
}

TEST(TagFieldTest, ChoosingRowsAndLeavingTheField)
{
    auto* field = new ExtraRowsField;
    Window window(field);
    field->showCompletions();
    // Row 1 is one of the field's own rows: it is reported through extraRowChosen and adds no
    // element. Nothing is typed, so the rows keep their numbers and "Work" is still on row 4
    // afterwards.
    field->chooseCompletionRow(1);
    field->chooseCompletionRow(2); // the divider: nothing
    field->chooseCompletionRow(4); // "Work"
    EXPECT_EQ(field->chosen, QList<int>{1});
    EXPECT_EQ(describe(field->elements()), QStringLiteral("<Work>"));
    // A row past the end is ignored, like the divider.
    field->chooseCompletionRow(99);
    EXPECT_EQ(describe(field->elements()), QStringLiteral("<Work>"));

    // Leaving the field makes what is typed a tag and closes the list.
    QTest::keyClicks(field, QStringLiteral("Ho"));
    EXPECT_TRUE(field->isShowingCompletions());
    // The event is sent straight to the field, so the test needs no second widget to take the
    // focus. It is handled before sendEvent returns, and the results can be checked at once.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &focusOut);
    // The typed text becomes the tag as it stands: "Ho" is not completed to "Home", although that
    // row was on offer.
    EXPECT_EQ(describe(field->elements()), QStringLiteral("<Work><Ho>"));
    EXPECT_FALSE(field->isShowingCompletions());
}

TEST(TagFieldTest, ValuesRoundTripAsNames)
{
    // Covers the empty value, a space, characters outside ASCII and a comma. A comma ends a tag
    // when typed, but must not split one that is set as a value.
    const QList<Array> values{
        {},
        {Value(QStringLiteral("One"))},
        {Value(QStringLiteral("Two words")), Value(QStringLiteral("Émoji 😀")), Value(QStringLiteral("a,b"))},
    };
    for (const Array& value : values) {
        Window window;
        window.field->setTagValue(value);
        // A tag holding a comma is one tag, not two.
        EXPECT_TRUE(window.field->tagValue().isEqual(value)) << describe(window.field->tagValue()).toStdString();
    }
    Window window;
    // The same two tags are read back in two forms: as elements of the field and as plain names,
    // both in the order they were set.
    window.field->setTagValue({Value(QStringLiteral("A")), Value(QStringLiteral("B"))});
    EXPECT_EQ(describe(window.field->elements()), QStringLiteral("<A><B>"));
    EXPECT_EQ(window.field->tagNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}
