// The rule editor sheet as a user meets it: on Qt's X platform under Xvfb,
// with keys typed at a human pace and clicks sent through the X server
// (xdotool), each outcome read back from the rows and from the rule OK hands
// over.
// - Tags: a tag ends at a comma, Return or Tab, never at each key; Return in
//   the tag field ends the tag and leaves the sheet open.
// - The pattern editors' drag tokens: a click inserts at the edit field's
//   caret; the editors lie inside their popovers, chips apart, at scale 1
//   and 2 (a copy of the program runs at each).
// - OK or Enter with an editor still open: the editor hands its value over
//   before the rule is read (a name pattern, a match pattern, a kind picked
//   while the picker still fades out).

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/support/widgets/LayoutCheck.h"
#include "tests/support/widgets/RealInput.h"

#include "model/tokens/FormatToken.h"
#include "model/tokens/Pattern.h"
#include "pane/common/pickers/ListPickerController.h"
#include "pane/common/pickers/PickerTableView.h"
#include "pane/common/pickers/SpotlightKindPicker.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "platform/ui/Popover.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

using namespace sheettest;
using ferlotest::LayoutCheck;
using ferlotest::RealInput;
using platform::Array;
using platform::Value;

namespace {

// The five tests hand this same name to runWithRealInput, so the body and the filter passed beside
// it are what tell one test's run from another's.
constexpr const char* childVariable = "FERLO_RULE_SHEET_REAL_INPUT_CHILD";
// Both shotPath() and shoot() build on this folder name. shoot() creates the folder and then saves
// through shotPath(), so the two have to agree on it.
const QString area = QStringLiteral("editor-typing");

// A pattern in words: strings as they stand, tokens as <name>.
QString describe(const Array& elements)
{
    // The parts are joined without a separator: a dateCreated token followed by the string "item"
    // reads "<dateCreated>item". Two neighbouring strings "it" and "em" read the same as one
    // "item", so a comparison checks the order and wording of a pattern, not how its text is
    // split. Tests that care about the split also look at elements().count().
    QString text;
    for (const Value& element : elements) {
        const auto token = element.as<ComVantorel_FerloFormatToken>();
        text += token ? QStringLiteral("<%1>").arg(token->name()) : element.toString();
    }
    return text;
}

QString filter(const char* test)
{
    // The suite name is spelled out here and the test name at the call, both as plain strings the
    // compiler can't check. Rename a test or the fixture and its filter has to follow, since a
    // GoogleTest filter that matches nothing runs no test.
    return QStringLiteral("RuleSheetRealInputTest.") + QLatin1String(test);
}

class RuleSheetRealInputTest : public SheetTest {
protected:
    // Opens `rule` afresh (nothing finished yet) and gives the sheet the keyboard.
    void openWithKeyboard(const RulePtr& rule)
    {
        // A scenario may open two rules in turn, as endEditorsOnEnterAndOk() does. Without the
        // reset, handled would still be 1 from the first rule, the second wait for handled == 1
        // would pass at once, and finished would still hold the first rule.
        finished.reset();
        handled = 0;
        SheetTest::openWithKeyboard(rule);
    }

    ComVantorel_FerloActionValueArea* actionArea(int row)
    {
        // The chain has no null checks: the rule just opened must have an action at this index,
        // counted from 0.
        return actionRows().at(row)->actionContent()->valueArea();
    }
    ComVantorel_FerloConditionValueArea* conditionArea(int row)
    {
        // The content is looked up among the row view's descendants because a condition row offers
        // no direct getter here. The result is null when the row shows some other kind of content.
        const auto* content = conditionRows().at(row)->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        return content ? content->valueArea() : nullptr;
    }

    // Clicks the rename or subfolder row's pattern field and waits for its
    // editor to open and take the keyboard.
    ComVantorel_FerloFilenamePatternEditorController* openPatternEditor(int row)
    {
        // ASSERT macros can't be used in a function that returns a value, so failures are recorded
        // with EXPECT and reported to the caller as nullptr. Callers therefore assert on the
        // result before using it.
        ComVantorel_FerloActionValueArea* values = actionArea(row);
        EXPECT_TRUE(values->patternField());
        if (!values->patternField() || !RealInput::click(values->patternField()))
            return nullptr;
        // The editor is asked for afresh at each poll, as it may not exist until the click has
        // been handled. Being open is not enough: keys go to whichever widget has the focus, so
        // text typed before the edit field has it would land elsewhere.
        const bool opened = RealInput::waitFor([&] {
            return values->patternEditor() && values->patternEditor()->isOpen()
                && values->patternEditor()->editField()->hasFocus();
        });
        EXPECT_TRUE(opened) << "the pattern editor did not open with the keyboard";
        return opened ? values->patternEditor() : nullptr;
    }

    bool clickOkAndWait()
    {
        // A failed click skips the wait. The count is compared with exactly 1, which relies on
        // openWithKeyboard() having set it back to 0 and also fails if the sheet finishes twice.
        return RealInput::click(sheet().okButton()) && RealInput::waitFor([this] { return handled == 1; });
    }

    static ComVantorel_FerloTokenField* dragToken(const ComVantorel_FerloTokenPalette& palette, const QString& label)
    {
        // The match is on the label the user sees, not on the token's name: the chip "date
        // created" inserts the token that describe() shows as <dateCreated>. With no such label
        // the result is nullptr.
        for (qsizetype i = 0; i < palette.count(); ++i)
            if (palette.field(i)->displayText() == label)
                return palette.field(i);
        return nullptr;
    }

    static QString shotPath(const QString& shot)
    {
        // The scale is part of the name, so runs at different scales don't overwrite each other's
        // pictures: the shot "tag-field-work" at scale 2 becomes
        // editor-typing/tag-field-work-2x.png.
        return ferlotest::screensFolder()
             + QStringLiteral("/%1/%2-%3x.png").arg(area, shot, ferlotest::realInputScale());
    }
    // The sheet's window as the X server shows it, popovers and all.
    void shoot(const QString& shot)
    {
        // Pending work is let through first, so the picture shows the state the test has just
        // reached. The folder is made next because QPixmap::save() doesn't create missing folders.
        // A picture that can't be saved is a non-fatal failure, and the scenario carries on.
        settle();
        QDir().mkpath(ferlotest::screensFolder() + QLatin1Char('/') + area);
        QWidget* window = &sheet();
        EXPECT_TRUE(window->screen()->grabWindow(window->winId()).save(shotPath(shot), "PNG")) << shot.toStdString();
    }

    // The open editor's controls lie inside its popover's body, none over
    // another, and each chip inside its own field.
    static void expectLaidOut(ComVantorel_FerloFilenamePatternEditorController& editor, const QString& what)
    {
        platform::ui::Popover* popover = editor.popover();
        // A fatal failure here leaves this helper alone; the calling scenario goes on with its
        // next step.
        ASSERT_TRUE(popover);
        const QString scale = ferlotest::realInputScale();
        // Problems are added one by one as non-fatal failures, so a single run lists all the
        // overlaps and all the controls outside the popover, with the shot and scale they belong
        // to.
        for (const QString& problem : LayoutCheck::overlaps(popover))
            ADD_FAILURE() << what.toStdString() << " at scale " << scale.toStdString() << ": " << problem.toStdString();
        for (const QString& problem : LayoutCheck::outside(popover, popover->contentsRect()))
            ADD_FAILURE() << what.toStdString() << " at scale " << scale.toStdString() << ": " << problem.toStdString();
        for (const ComVantorel_FerloTokenPalette* palette : {editor.dragTokenBox(), editor.customTokenView()}) {
            // Visibility is part of the loop condition, so a hidden palette adds no checks.
            for (qsizetype i = 0; palette->isVisible() && i < palette->count(); ++i) {
                const ComVantorel_FerloTokenField* field = palette->field(i);
                // Each palette field is taken to hold its one chip at position 0. The chip's
                // rectangle is compared with field->rect(), so both are in the field's own
                // coordinates and no mapping is needed.
                const QRect chip = field->rectForToken(field->tokenAt(0));
                EXPECT_TRUE(field->rect().contains(chip))
                    << what.toStdString() << " at scale " << scale.toStdString() << ": the chip \""
                    << field->displayText().toStdString() << "\" is cut by its field";
            }
        }
    }

    // The scenarios are void members instead of test bodies so that the ASSERT macros work in them
    // and runWithRealInput can be given them as a callable. Each opens its own rule and leaves
    // nothing for the next.
    void typeTags();
    void insertAtTheCaret();
    void endEditorsOnEnterAndOk();
    void pickKindThenOk();
    void layOutPatternEditors();
};

// ---------------------------------------------------------------- tags

void RuleSheetRealInputTest::typeTags()
{
    // The rule starts with the tag "Inbox", so the later comparisons also show that typed tags are
    // added after existing ones and don't replace them.
    openWithKeyboard(ruleWith(QStringLiteral("Tags"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                              {actionNamed(QStringLiteral("addtag"), Value(Array{QStringLiteral("Inbox")}))}));
    ComVantorel_FerloRowTagField* field = actionArea(0)->tagField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(RealInput::click(field));
    ASSERT_TRUE(RealInput::waitFor([&] { return field->hasFocus(); }));

    ASSERT_TRUE(RealInput::type(QStringLiteral("Work")));
    // The wait looks for the last letter typed, wherever it ends up, and leaves the real question
    // to the next check. If each key ended a tag, "k" would still show up, and typedText() would
    // then differ from "Work" with the tag list printed beside it.
    ASSERT_TRUE(RealInput::waitFor([&] { return field->displayText().contains(QLatin1Char('k')); }));
    EXPECT_EQ(field->typedText(), QStringLiteral("Work")) << "tags: " << field->tagNames().join(u',').toStdString();
    // tagNames() already counts text that no key has ended yet: "Work" is listed here, before
    // Return. The same list is expected after Return, so ending a tag must neither drop nor double
    // it.
    EXPECT_EQ(field->tagNames(), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Work")}));
    shoot(QStringLiteral("tag-field-work"));

    // Return ends the tag; the sheet stays open.
    ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
    // The emptied typed text is the sign that Return has arrived. The settle() after it gives a
    // wrongly triggered OK time to show up before handled is compared with 0.
    ASSERT_TRUE(RealInput::waitFor([&] { return field->typedText().isEmpty(); }));
    settle();
    EXPECT_EQ(handled, 0) << "Return in the tag field pressed OK";
    // The sheet pointer is tested first because sheet() can be used only while there is a sheet.
    ASSERT_TRUE(editor.ruleSheet() && sheet().isVisible());
    EXPECT_EQ(field->tagNames(), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Work")}));
    EXPECT_TRUE(field->hasFocus());

    // A comma ends one, Tab the next.
    ASSERT_TRUE(RealInput::type(QStringLiteral("Home,Play")));
    // The comma turns "Home" into a tag, so just "Play" is left as typed text. Waiting for that
    // exact rest shows both that the comma worked and that all the keys have come in.
    ASSERT_TRUE(RealInput::waitFor([&] { return field->typedText() == QLatin1String("Play"); }))
        << field->tagNames().join(u',').toStdString() << " / " << field->typedText().toStdString();
    ASSERT_TRUE(RealInput::key(QStringLiteral("Tab")));
    // Tab has two effects to check: it moves the focus away, which is the sign to wait for, and it
    // ends "Play" on the way out.
    ASSERT_TRUE(RealInput::waitFor([&] { return !field->hasFocus(); }));
    EXPECT_TRUE(field->typedText().isEmpty());
    const QStringList tags{QStringLiteral("Inbox"), QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Play")};
    EXPECT_EQ(field->tagNames(), tags);

    ASSERT_TRUE(clickOkAndWait());
    ASSERT_TRUE(finished);
    QStringList saved;
    for (const Value& tag : finished->actionList().at(0)->parameter().toArray())
        saved.append(tag.toString());
    EXPECT_EQ(saved, tags);
}

TEST_F(RuleSheetRealInputTest, TypedTagsEndAtACommaReturnOrTabAndReturnLeavesTheSheetOpen)
{
    ferlotest::runWithRealInput(childVariable, [this] { typeTags(); },
                                filter("TypedTagsEndAtACommaReturnOrTabAndReturnLeavesTheSheetOpen"));
}

// ---------------------------------------------------------------- the caret

void RuleSheetRealInputTest::insertAtTheCaret()
{
    openWithKeyboard(ruleWith(QStringLiteral("Dated"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                              {actionNamed(QStringLiteral("rename"), Value(Array{QStringLiteral("item")}))}));
    ComVantorel_FerloFilenamePatternEditorController* editor = openPatternEditor(0);
    ASSERT_TRUE(editor);
    ComVantorel_FerloTokenField* edit = editor->editField();
    // Home puts the caret in front of "item". A token appended at the end would read
    // "item<dateCreated>", so starting from the front tells the two behaviours apart.
    ASSERT_TRUE(RealInput::key(QStringLiteral("Home")));
    ASSERT_TRUE(RealInput::waitFor([&] { return edit->textCursor().position() == 0; }));

    ComVantorel_FerloTokenField* created = dragToken(*editor->dragTokenBox(), QStringLiteral("date created"));
    ASSERT_TRUE(created);
    ASSERT_TRUE(RealInput::click(created));
    ASSERT_TRUE(RealInput::waitFor([&] { return edit->elements().count() == 2; }));
    EXPECT_EQ(describe(edit->elements()), QStringLiteral("<dateCreated>item"));
    // A token takes up one position in the field's text, so inserting one at 0 leaves the caret at
    // 1, between the token and "item".
    EXPECT_EQ(edit->textCursor().position(), 1) << "the caret follows the inserted token";
    EXPECT_TRUE(edit->hasFocus());

    // And again where the caret now is, then typed text follows it.
    ComVantorel_FerloTokenField* added = dragToken(*editor->dragTokenBox(), QStringLiteral("date added"));
    ASSERT_TRUE(added);
    ASSERT_TRUE(RealInput::click(added));
    ASSERT_TRUE(RealInput::waitFor([&] { return edit->elements().count() == 3; }));
    // The space is typed with no click back into the field, so it arrives only if the edit field
    // kept the focus. It goes in front of "item", after both tokens, which gives
    // "<dateCreated><dateAdded> item".
    ASSERT_TRUE(RealInput::type(QStringLiteral(" ")));
    ASSERT_TRUE(RealInput::waitFor([&] { return describe(edit->elements()).contains(QLatin1Char(' ')); }));
    EXPECT_EQ(describe(edit->elements()), QStringLiteral("<dateCreated><dateAdded> item"));

    // Escape closes the editor but must not undo the edits: the rule read after OK is expected to
    // hold both tokens and the space.
    ASSERT_TRUE(RealInput::key(QStringLiteral("Escape")));
    ASSERT_TRUE(RealInput::waitFor([&] { return !editor->isOpen(); }));
    ASSERT_TRUE(clickOkAndWait());
    ASSERT_TRUE(finished);
    EXPECT_EQ(describe(finished->actionList().at(0)->parameter().toArray()),
              QStringLiteral("<dateCreated><dateAdded> item"));
}

TEST_F(RuleSheetRealInputTest, AClickedTokenGoesWhereTheCaretIs)
{
    ferlotest::runWithRealInput(childVariable, [this] { insertAtTheCaret(); }, filter("AClickedTokenGoesWhereTheCaretIs"));
}

// ---------------------------------------------------------------- OK and Enter

void RuleSheetRealInputTest::endEditorsOnEnterAndOk()
{
    // Enter in the name pattern editor.
    openWithKeyboard(ruleWith(QStringLiteral("Renamed"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                              {actionNamed(QStringLiteral("rename"), Value(Array{QStringLiteral("item")}))}));
    ComVantorel_FerloFilenamePatternEditorController* names = openPatternEditor(0);
    ASSERT_TRUE(names);
    ASSERT_TRUE(RealInput::key(QStringLiteral("End")));
    ASSERT_TRUE(RealInput::type(QStringLiteral("-x")));
    // The whole text is awaited before Return is sent, so a failure further down concerns the
    // handover and not keys still on their way.
    ASSERT_TRUE(RealInput::waitFor([&] { return describe(names->editField()->elements()) == QLatin1String("item-x"); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
    // One Return has to do both jobs, ending the editor and pressing OK; no click on the OK button
    // follows.
    ASSERT_TRUE(RealInput::waitFor([this] { return handled == 1; })) << "Enter did not reach OK";
    ASSERT_TRUE(finished);
    EXPECT_EQ(describe(finished->actionList().at(0)->parameter().toArray()), QStringLiteral("item-x"));
    // The first sheet gets time to finish closing before the second rule is opened in the same
    // scenario.
    settle();

    // Enter in the match pattern editor of a condition.
    const auto pattern = ComVantorel_FerloPattern::patternWithArray(Array{QStringLiteral("inv")});
    openWithKeyboard(ruleWith(QStringLiteral("Matched"), {leaf("name", "string matches", Value(pattern))},
                              {actionNamed(QStringLiteral("color"), Value(2))}));
    ComVantorel_FerloPatternValuePage* page = conditionArea(0)->patternPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(RealInput::click(page->field()));
    ASSERT_TRUE(RealInput::waitFor(
        [&] { return page->editor() && page->editor()->isOpen() && page->editor()->editField()->hasFocus(); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("End")));
    ASSERT_TRUE(RealInput::type(QStringLiteral("oice")));
    ASSERT_TRUE(RealInput::waitFor([&] { return describe(page->editor()->editField()->elements()) == QLatin1String("invoice"); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
    ASSERT_TRUE(RealInput::waitFor([this] { return handled == 1; })) << "Enter did not reach OK";
    ASSERT_TRUE(finished);
    // A condition is read back as predicate text, so the check is just that the pattern appears in
    // it. The stored "inv" and the typed "oice" must have been joined for "invoice" to be found.
    const QString format = finished->criteriaList().at(0)->predicateFormat();
    EXPECT_TRUE(format.contains(QStringLiteral("invoice"))) << format.toStdString();
}

TEST_F(RuleSheetRealInputTest, EnterInAnOpenPatternEditorHandsThePatternToOk)
{
    ferlotest::runWithRealInput(childVariable, [this] { endEditorsOnEnterAndOk(); },
                                filter("EnterInAnOpenPatternEditorHandsThePatternToOk"));
}

void RuleSheetRealInputTest::pickKindThenOk()
{
    openWithKeyboard(ruleWith(QStringLiteral("Kinds"), {leaf("typeObject", "kind is", QStringLiteral("com.adobe.pdf"))},
                              {actionNamed(QStringLiteral("color"), Value(2))}));
    ComVantorel_FerloConditionValueArea* values = conditionArea(0);
    ASSERT_TRUE(values && values->kindPopUp());
    QComboBox* popUp = values->kindPopUp();
    // The entry is found by how its text begins, so whatever follows "Other" doesn't matter. If
    // none matches, other stays -1 and the assertion stops the test before it is used as a row
    // index.
    int other = -1;
    for (int i = 0; i < popUp->count(); ++i)
        if (popUp->itemText(i).startsWith(QStringLiteral("Other")))
            other = i;
    ASSERT_GE(other, 0);
    ASSERT_TRUE(RealInput::click(popUp));
    ASSERT_TRUE(RealInput::waitFor([&] { return popUp->view()->isVisible(); }));
    QAbstractItemView* list = popUp->view();
    // visualRect() answers in the viewport's coordinates, so the point is mapped from
    // list->viewport() and not from the list. The drop-down has to be visible first, or its rows
    // have no place on the screen to click.
    const QRect item = list->visualRect(list->model()->index(other, 0));
    ASSERT_TRUE(RealInput::click(RealInput::screenPoint(list->viewport(), item.center())));

    ComVantorel_FerloSpotlightKindPicker* picker = editor.pickers().kindPicker;
    ASSERT_TRUE(RealInput::waitFor([&] { return picker->popover() && picker->popover()->isOpen(); }));
    // Loading the kinds gets its own limit of 60000 instead of the default wait. Typing starts
    // only once loading is over and the search field has the focus.
    ASSERT_TRUE(RealInput::waitFor([&] { return !picker->isLoading(); }, 60000));
    ASSERT_TRUE(RealInput::waitFor([&] { return picker->panel()->searchField()->hasFocus(); }));
    ASSERT_TRUE(RealInput::type(QStringLiteral("Plain")));
    QAbstractItemView* table = picker->panel()->table();
    // The row is located after the filter text is complete and rows are left, so the rectangle
    // taken next belongs to the filtered table.
    ASSERT_TRUE(RealInput::waitFor([&] {
        return picker->panel()->searchField()->text() == QLatin1String("Plain") && table->model()->rowCount() > 0;
    }));
    const QRect row = table->visualRect(table->model()->index(0, 0));
    const QPoint rowPoint = RealInput::screenPoint(table->viewport(), row.center());
    ASSERT_TRUE(RealInput::click(rowPoint));
    // The single click only selects: the picker now has a value and is still open. Its key is
    // copied here, before the double click closes the picker, to compare with the finished rule.
    ASSERT_TRUE(RealInput::waitFor([&] { return picker->objectValue().has_value(); }));
    const QString picked = picker->objectValue()->key;
    shoot(QStringLiteral("kind-picker"));

    // A double click picks the kind and the picker fades out; Enter right
    // away reaches OK while it still fades.
    ASSERT_TRUE(RealInput::run(RealInput::moveTo(rowPoint)
                               + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1"),
                                             QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(RealInput::waitFor([this] { return handled == 1; })) << "Enter did not reach OK";
    ASSERT_TRUE(finished);
    const QString format = finished->criteriaList().at(0)->predicateFormat();
    EXPECT_TRUE(format.contains(picked)) << format.toStdString() << " lacks " << picked.toStdString();
}

TEST_F(RuleSheetRealInputTest, OkWhileTheKindPickerStillFadesTakesThePickedKind)
{
    ferlotest::runWithRealInput(childVariable, [this] { pickKindThenOk(); },
                                filter("OkWhileTheKindPickerStillFadesTakesThePickedKind"));
}

// ---------------------------------------------------------------- layout

void RuleSheetRealInputTest::layOutPatternEditors()
{
    openWithKeyboard(ruleWith(QStringLiteral("Filed"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                              {actionNamed(QStringLiteral("rename"), Value(Array{QStringLiteral("item")})),
                               actionNamed(QStringLiteral("createfolder"), Value(Array{QStringLiteral("Kinds")}))}));
    // The names follow the order of the rule's actions: row 0 is the rename, row 1 the subfolder.
    const QStringList shots{QStringLiteral("palette-rename"), QStringLiteral("palette-subfolder")};
    for (int row = 0; row < 2; ++row) {
        ComVantorel_FerloFilenamePatternEditorController* editor = openPatternEditor(row);
        ASSERT_TRUE(editor) << shots.at(row).toStdString();
        // The layout is read as the X server shows it, fonts and all.
        settle();
        shoot(shots.at(row));
        expectLaidOut(*editor, shots.at(row));
        // The editor is closed before the loop goes on, so that its popover can't cover the next
        // row's field when that is clicked.
        ASSERT_TRUE(RealInput::key(QStringLiteral("Escape")));
        ASSERT_TRUE(RealInput::waitFor([&] { return !editor->isOpen(); }));
    }
}

TEST_F(RuleSheetRealInputTest, PatternEditorsLieInsideTheirPopoversWithChipsApartAtEachScale)
{
    // The scale is passed on to the run, and the pictures and failure messages name it through
    // realInputScale(). The other tests leave this argument at its default.
    for (const QString& scale : ferlotest::screenshotScales())
        ferlotest::runWithRealInput(childVariable, [this] { layOutPatternEditors(); },
                                    filter("PatternEditorsLieInsideTheirPopoversWithChipsApartAtEachScale"), scale);
}

} // namespace
