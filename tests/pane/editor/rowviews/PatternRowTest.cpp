// Pattern values of action rows: the row shows the pattern in a token field,
// a click opens the variant's pattern editor over it, and closing the editor
// writes the pattern back: unchanged it builds the stored action again,
// edited it reaches the action.

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FormatToken.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/common/pickers/PickerTableView.h"
#include "pane/common/pickers/SpotlightAttributeController.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "model/tokens/FilenameFormatToken.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace rowviewstest;

namespace {

// Flattens a mixed list of tokens and literal text into one string that can be compared: a token
// becomes its name in angle brackets and any other element its plain text, so a date token
// followed by "a:b" reads "<dateAdded>a:b". Letter case, sub tokens and digit counts do not show
// in the result, so tests that change those must look at the token itself.
QString describe(const platform::Array& elements)
{
    QString description;
    for (const Value& element : elements) {
        if (const auto token = element.as<ComVantorel_FerloFormatToken>())
            description += QStringLiteral("<%1>").arg(token->name());
        else
            description += element.toString();
    }
    return description;
}

class PatternRowTest : public ActionRowsTest {};

// Puts the row's content into a shown window, because the pattern editor is laid over the field
// inside that window. The order of the members matters: the layout makes the content a child of
// the window, and since members are destroyed in reverse order, the content is deleted by its own
// smart pointer first. The other way round the window would delete it as a child and the smart
// pointer would delete it again.
struct PatternRow {
    explicit PatternRow(const ComVantorel_FerloActionPtr& stored) : open(openAction(stored))
    {
        auto* layout = new QVBoxLayout(&window);
        // The gap above the row keeps its field away from the window's top edge, so positions
        // compared in window coordinates are not simply zero.
        layout->addSpacing(100);
        layout->addWidget(open.content.get());
        layout->addStretch(1);
        window.resize(700, 520);
        window.show();
    }

    // The value area is used unchecked, so the stored action must be one whose row has content
    // with a value area.
    ComVantorel_FerloActionValueArea& area() { return *open.content->valueArea(); }
    // Ends the edit as a user does, with the Done button, then runs the event loop until the
    // popover is hidden, since that need not have happened when click() returns. The pattern
    // editor must have been created before, and a spy meant to count the signal from closing must
    // be made before this call.
    void closeEditor()
    {
        ComVantorel_FerloFilenamePatternEditorController* editor = area().patternEditor();
        editor->doneButton()->click();
        ferlotest::processEventsUntil([editor] { return !editor->popover()->isVisible(); });
    }

    QWidget window;
    OpenAction open;
};

// Goes through the variants with the same steps: open by click, compare the editor with the row,
// resize, close, and check that nothing was announced and the action is still equal to the stored
// one.
TEST_F(PatternRowTest, AClickOpensTheVariantsEditorAndAnUnchangedPatternBuildsTheStoredAction)
{
    struct Case {
        const char* what;
        ComVantorel_FerloActionPtr action;
        const char* editorClass;
        bool pathSeparators;
        // Each but the log message's says what the pattern makes and that
        // a placed token can be clicked for its options.
        const char* instruction;
    };
    // The folder pattern is the one case that allows path separators. The empty instruction of the
    // last case stands for a hidden label, not for a missing expectation.
    const QList<Case> cases{
        {"rename", makeAction("rename", filenameTokens({"name", "extension"})),
         "ComVantorel_FerloFilenamePatternEditorController", false,
         "Type text and click/drag elements to create a renaming pattern. Click on elements after you have added "
         "them for more options."},
        {"create folder", makeAction("createfolder", filenameTokens({"extension"})),
         "ComVantorel_FerloFilenamePatternEditorController", true,
         "Type text and click/drag elements to create a folder pattern. Click on elements after you have added them "
         "for more options."},
        {"comment", makeAction("comment", filenameTokens({"finderComment"})),
         "ComVantorel_FerloCommentPatternEditorController", false,
         "Type text and click/drag elements to create a comment. Click on elements after you have added them for "
         "more options."},
        {"notify", makeAction("notify", filenameTokens({"name"})),
         "ComVantorel_FerloLogMessagePatternEditorController", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatternRow row(c.action);
        ASSERT_EQ(row.area().pageName(), QStringLiteral("Pattern"));
        ComVantorel_FerloTokenField* field = row.area().patternField();
        ASSERT_TRUE(field);
        // Taken before the click, so that the editor's elements can later be compared with what
        // the row showed while no editor existed.
        const QString shown = describe(field->elements());
        // Without this check an empty row and an empty editor would count as a match.
        EXPECT_FALSE(shown.isEmpty());
        // The click goes to the viewport because a scroll area receives its mouse events there,
        // not on its frame.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        auto* editor = row.area().patternEditor();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->isOpen());
        // The class name is that of the object's real type, so an editor of the base file name
        // class made for a comment or a log message fails here, although the pointer would accept
        // it.
        EXPECT_STREQ(editor->metaObject()->className(), c.editorClass);
        EXPECT_EQ(editor->allowsPathSeparator(), c.pathSeparators);
        EXPECT_EQ(editor->instructionField()->text(), QString::fromUtf8(c.instruction));
        // Looks at the first character of the text: for "" it is the terminator, and the label
        // must then be hidden.
        EXPECT_EQ(editor->instructionField()->isVisible(), *c.instruction != '\0');
        EXPECT_EQ(describe(editor->editField()->elements()), shown);
        // The edit field lies exactly over the row's field, also once the
        // window changed size.
        QWidget* window = &row.window;
        // The two fields have different parents, so their corners are compared in the coordinates
        // of the window, which mapTo requires to be an ancestor of both.
        EXPECT_EQ(editor->editField()->mapTo(window, QPoint(0, 0)), field->mapTo(window, QPoint(0, 0)));
        const QSize size = window->size();
        window->resize(size + QSize(60, 40));
        QApplication::processEvents();
        EXPECT_EQ(editor->editField()->mapTo(window, QPoint(0, 0)), field->mapTo(window, QPoint(0, 0)))
            << "after a resize";
        window->resize(size);
        QApplication::processEvents();
        // Created after the opening and the resizing, so the count of zero speaks about closing an
        // unchanged editor.
        QSignalSpy edited(&row.area(), &ComVantorel_FerloActionValueArea::edited);
        row.closeEditor();
        EXPECT_EQ(edited.count(), 0);
        EXPECT_TRUE(row.open.row->action()->isEqual(*c.action)) << row.open.row->action()->actionSignature().toStdString();
    }
}

TEST_F(PatternRowTest, AnEditInTheEditorReachesTheActionWhenItCloses)
{
    PatternRow row(makeAction("rename", filenameTokens({"name", "extension"})));
    ComVantorel_FerloTokenField* field = row.area().patternField();
    ASSERT_TRUE(field);
    // Keyboard users reach the field with Tab and open the editor with Enter.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    auto* editor = row.area().patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ComVantorel_FerloTokenField* edit = editor->editField();
    edit->setFocus();
    // textCursor() returns a copy. Moving it has no effect on the field until setTextCursor()
    // hands it back, and position 0 puts the typed text before the name token.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    edit->setTextCursor(cursor);
    QTest::keyClicks(edit, QStringLiteral("scan: "));
    // The spy starts after the typing, so the one signal counted is the one sent on closing.
    QSignalSpy edited(&row.area(), &ComVantorel_FerloActionValueArea::edited);
    row.closeEditor();
    EXPECT_EQ(edited.count(), 1);
    // The row keeps its values by action name, so the pattern is looked up under the name of the
    // action now chosen. The typed "scan: " has become "scan " there, and the row's field must
    // show the same.
    const Value held = row.open.row->valueState().held.value(row.open.row->actionName());
    EXPECT_EQ(describe(held.toArray()), QStringLiteral("scan <name><extension>")) << "the colon is no name's";
    EXPECT_EQ(describe(field->elements()), QStringLiteral("scan <name><extension>"));
    EXPECT_FALSE(row.open.row->action()->isEqual(*makeAction("rename", filenameTokens({"name", "extension"}))));
}

TEST_F(PatternRowTest, ATokensMenuInTheEditorChangesTheTokenAndTheChangeReachesTheAction)
{
    PatternRow row(makeAction("rename", filenameTokens({"name", "extension"})));
    row.area().editPattern();
    auto* editor = row.area().patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ComVantorel_FerloTokenField* edit = editor->editField();
    // The menu is taken from the delegate and not popped up, so its item can be triggered
    // directly. It has no parent, which leaves the smart pointer to delete it.
    std::unique_ptr<QMenu> menu(edit->tokenDelegate().menuForToken(edit->elements().at(0).toObject(), nullptr));
    ASSERT_TRUE(menu) << "every token of the edit field has its options";
    QAction* upper = ferlotest::menuItemTitled(*menu, QStringLiteral("UPPERCASE"));
    ASSERT_TRUE(upper);
    upper->trigger();
    row.closeEditor();
    const Value held = row.open.row->valueState().held.value(row.open.row->actionName());
    // The case is read from the token because describe() would give "<name>" before and after the
    // change.
    const auto name = held.toArray().at(0).as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->stringCase(), ComVantorel_FerloFormatToken::UpperCase);
}

TEST_F(PatternRowTest, APatternBuiltFromDragTokensWithItsDatePatternEditedReachesTheAction)
{
    PatternRow row(makeAction("rename", filenameTokens({"name", "extension"})));
    ComVantorel_FerloTokenField* field = row.area().patternField();
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    auto* editor = row.area().patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ComVantorel_FerloTokenField* edit = editor->editField();
    edit->setFocus();
    edit->selectAll();
    // Empties the pattern, so what follows is built from the palette and the keyboard alone.
    QTest::keyClick(edit, Qt::Key_Delete);
    // Finds a palette field by its visible label, which differs from the token's name: "date
    // added" gives <dateAdded>. The return inside the loop ends the lambda after the first match,
    // so the failure below is reached when no label fits.
    const auto click = [editor](const QString& label) {
        ComVantorel_FerloTokenPalette* box = editor->dragTokenBox();
        for (qsizetype i = 0; i < box->count(); ++i)
            if (box->field(i)->displayText() == label)
                return QTest::mouseClick(box->field(i)->viewport(), Qt::LeftButton, {},
                                         box->field(i)->viewport()->rect().center());
        ADD_FAILURE() << label.toStdString();
    };
    click(QStringLiteral("date added"));
    // Moves the cursor behind the new token, so the space and the next tokens follow it.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" "));
    click(QStringLiteral("name"));
    click(QStringLiteral("extension"));
    // Also secures the next step, which takes element 0 to be the date token.
    ASSERT_EQ(describe(edit->elements()), QStringLiteral("<dateAdded> <name><extension>"));
    std::unique_ptr<QMenu> menu(edit->tokenDelegate().menuForToken(edit->elements().at(0).toObject(), nullptr));
    ASSERT_TRUE(menu);
    QAction* datePattern = ferlotest::menuItemTitled(*menu, QStringLiteral("Edit Date Pattern…"));
    ASSERT_TRUE(datePattern);
    datePattern->trigger();
    auto* dates = editor->dateController();
    ASSERT_TRUE(dates && dates->isOpen());
    EXPECT_TRUE(editor->isOpen()) << "the pattern editor stays open under the date pattern editor";
    // The inner editor is closed and waited for before the outer one, whose closing writes the
    // pattern to the row.
    dates->close();
    ferlotest::processEventsUntil([dates] { return !dates->isOpen(); });
    ASSERT_TRUE(editor->isOpen());
    row.closeEditor();
    const Value held = row.open.row->valueState().held.value(row.open.row->actionName());
    EXPECT_EQ(describe(held.toArray()), QStringLiteral("<dateAdded> <name><extension>"));
    const auto dated = held.toArray().at(0).as<ComVantorel_FerloFormatToken>();
    ASSERT_TRUE(dated);
    // Three date parts with a dash between neighbours make 3 + 2 = 5 elements. describe() hides
    // them, hence the separate count.
    EXPECT_EQ(dated->subTokens().count(), 5) << "year, month and day between dashes";
}

TEST_F(PatternRowTest, TheOtherTokenBecomesTheAttributePickedInTheSheetsAttributePicker)
{
    using Picker = ComVantorel_FerloSpotlightAttributeController;
    auto cache = std::make_shared<Picker::Cache>();
    // With the list already stored under the picker's own key, the picker has one attribute to
    // show although its source is empty.
    cache->store(Picker::cacheKey, {{"dateTaken", "date taken", "When the photo was taken", true}}, 600);
    Picker picker(cache, ComVantorel_FerloPickerListLoader::Source{});
    PatternRow row(makeAction("rename", filenameTokens({"name"})));
    ComVantorel_FerloPickerContext context;
    // The context holds a plain pointer. The picker is declared before the row and so is destroyed
    // after it.
    context.attributePicker = &picker;
    row.area().setPickerContext(context);
    row.area().editPattern();
    auto* editor = row.area().patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    editor->insertToken(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("other")));
    // The panel may not exist yet, so it is tested before the popover is asked whether it is
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.panel() && picker.popover()->isVisible(); }, ferlotest::generousWaitMs));
    ASSERT_EQ(picker.proxy()->rowCount(), 1);
    picker.panel()->table()->selectRow(0);
    // Selecting a row does not yet mean choosing it, so the signal for the choice is sent by hand.
    emit picker.panel()->table()->rowPicked();
    // Waits for a part of the text, and the line below then checks the whole pattern, in which the
    // picked "dateTaken" carries the prefix "ferlobuiltin:".
    ASSERT_TRUE(QTest::qWaitFor([&] { return describe(editor->editField()->elements()).contains("dateTaken"); }, ferlotest::generousWaitMs));
    EXPECT_EQ(describe(editor->editField()->elements()), QStringLiteral("<name><ferlobuiltin:dateTaken>"));
}

TEST_F(PatternRowTest, ADateFormChangedInTheEditorReachesTheRowOnlyWhenTheEditorCloses)
{
    auto added = ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("dateAdded"));
    added->setSubTokens(ComVantorel_FerloDateFormatToken::defaultDateFormatTokens());
    // The literal text holds a colon on purpose: typed into the editor a colon is dropped, but a
    // stored one must be shown as it is.
    PatternRow row(makeAction("rename", Value(Array{Value(added), Value(QStringLiteral("a:b"))})));
    ComVantorel_FerloTokenField* field = row.area().patternField();
    ASSERT_TRUE(field);
    EXPECT_EQ(describe(field->elements()), QStringLiteral("<dateAdded>a:b")) << "the row shows what is stored";
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    auto* editor = row.area().patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    // The token comes from the editor's field, not from the row's, so the change is made to what
    // the editor holds.
    const platform::ObjectPtr edited = editor->editField()->elements().at(0).toObject();
    editor->editDateFormat(edited);
    ComVantorel_FerloDatePatternEditorController* dates = editor->dateController();
    ASSERT_TRUE(dates && dates->isOpen());
    // Sub token 0 is the year, which goes from four digits to two.
    dates->selectDigitCount(dates->editField()->elements().at(0).toObject(), 2);
    dates->close();
    ferlotest::processEventsUntil([dates] { return !dates->popover()->isVisible(); });

    // Reads the held pattern anew at each call, so the same lambda serves before and after
    // closing. It gives null when the first element is no format token or its first part is no
    // date token.
    const auto heldYear = [&row] {
        const Array held = row.open.row->valueState().held.value(row.open.row->actionName()).toArray();
        const auto token = held.at(0).as<ComVantorel_FerloFormatToken>();
        return token ? token->subTokens().at(0).as<ComVantorel_FerloDateFormatToken>() : nullptr;
    };
    ASSERT_TRUE(heldYear());
    // The year is already down to two digits in the editor, so four here means that the row's held
    // token is not the object being edited.
    EXPECT_EQ(heldYear()->digitCount(), 4u) << "the row's state is untouched while the editor is open";
    QSignalSpy announced(&row.area(), &ComVantorel_FerloActionValueArea::edited);
    row.closeEditor();
    EXPECT_EQ(announced.count(), 1);
    ASSERT_TRUE(heldYear());
    EXPECT_EQ(heldYear()->digitCount(), 2u);
}

} // namespace
