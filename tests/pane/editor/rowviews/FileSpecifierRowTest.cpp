// The value of a retarget action: the folder and the name pattern of a file
// specifier, edited in the file pattern editor with its folder pop-up beside
// the pattern; closing it unchanged leaves the stored action as it is.

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "model/files/Folder.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/FormatToken.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/FileSpecifierPage.h"
#include "pane/tokens/AbstractFilePatternEditorController.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace rowviewstest;

namespace {

using Specifier = ComVantorel_FerloAbstractFileSpecifier;

// Gives each test two real folders, Inbox and Outbox, in a temporary directory, and builds file
// specifiers that point into it.
class FileSpecifierRowTest : public ActionRowsTest {
protected:
    // A failed assertion here keeps the test body from running against folders that do not exist.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Inbox")));
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Outbox")));
    }
    // The name is read as Latin-1, so folder names passed here must stay plain ASCII to match the
    // directories made on disk.
    QString folderPath(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
    // Builds a stored value from a folder name and token names: "Inbox" with {"name", "extension"}
    // gives the Inbox folder and the pattern <name><extension>.
    Value specifier(const char* folder, const QStringList& tokens) const
    {
        return Value(platform::ObjectPtr(std::make_shared<Specifier>(
            ComVantorel_FerloFolder::folderWithPath(folderPath(folder)), filenameTokens(tokens).toArray())));
    }
    QTemporaryDir dir_;
};

// Opens a retarget action's row in a shown window, so that the editor can be opened by a real
// click and its position measured. The helpers drive the row as a user would and read back what it
// holds.
struct RetargetRow {
    explicit RetargetRow(const Value& specifier) : stored(makeAction("retarget", specifier)), open(openAction(stored))
    {
        auto* layout = new QVBoxLayout(&window);
        // Space above the row keeps its field away from the window's top edge, leaving the editor
        // room to lie over it.
        layout->addSpacing(100);
        layout->addWidget(open.content.get());
        layout->addStretch(1);
        window.resize(760, 560);
        window.show();
    }
    ComVantorel_FerloActionValueArea& area() { return *open.content->valueArea(); }
    // Found by type and dereferenced at once, so the area must already be showing the file
    // specifier page.
    ComVantorel_FerloFileSpecifierPage& page() { return *area().findChild<ComVantorel_FerloFileSpecifierPage*>(); }
    ComVantorel_FerloAbstractFilePatternEditorController* openEditor()
    {
        ComVantorel_FerloTokenField* field = page().patternField();
        // The click goes to the viewport, which is the widget that receives mouse events in a
        // scrolling field.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
        return page().editor();
    }
    // Presses Done and runs events until the popover is hidden, so that callers read the row after
    // the close has taken effect.
    void closeEditor()
    {
        auto* editor = page().editor();
        editor->doneButton()->click();
        ferlotest::processEventsUntil([editor] { return !editor->popover()->isVisible(); });
    }
    // Held values are kept per action name; the key must match the name the stored action was made
    // with.
    Value held() { return open.row->valueState().held.value(QStringLiteral("retarget")); }

    // The order of these members matters. stored comes before open, which is built from it, and
    // window comes before open, so the content is destroyed before the window that has become its
    // parent.
    ComVantorel_FerloActionPtr stored;
    QWidget window;
    OpenAction open;
};

// Writes a pattern as text for comparison: strings stay as they are and tokens become their name
// in angle brackets, so a name token followed by ".done" reads "<name>.done".
QString names(const platform::Array& elements)
{
    QString text;
    for (const Value& element : elements)
        text += element.isString() ? element.toString()
                                   : QStringLiteral("<%1>").arg(element.as<ComVantorel_FerloFormatToken>()->name());
    return text;
}

TEST_F(FileSpecifierRowTest, TheRowShowsTheFolderAndPatternAndAnUnchangedEditorKeepsTheAction)
{
    RetargetRow row(specifier("Inbox", {"name", "extension"}));
    // Checked first, because page() relies on this page being the one shown.
    ASSERT_EQ(row.area().pageName(), QStringLiteral("FileSpecifier"));
    EXPECT_EQ(row.page().folderLabel()->toolTip(), folderPath("Inbox"));
    EXPECT_TRUE(row.page().folderLabel()->text().endsWith(QStringLiteral("Inbox /")));
    EXPECT_EQ(names(row.page().patternField()->elements()), QStringLiteral("<name><extension>"));
    auto* editor = row.openEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    EXPECT_EQ(names(editor->editField()->elements()), QStringLiteral("<name><extension>"));
    EXPECT_EQ(editor->instructionField()->text(),
              QStringLiteral("Type text and click/drag elements to create a folder pattern. Click on elements after "
                             "you have added them for more options."));
    ASSERT_TRUE(editor->folderPopUp());
    // The editor starts from the action's own folder, not from a default.
    EXPECT_EQ(editor->folderPopUpController().folderValue()->path(), folderPath("Inbox"));
    // The pop-up stands beside the pattern, which lies on the row's field's
    // line (as far over it as the window leaves room for the pop-up).
    QWidget* window = &row.window;
    // Both rectangles are mapped to the window, since positions relative to different parents
    // could not be compared.
    const QRect popUp(editor->folderPopUp()->mapTo(window, QPoint(0, 0)), editor->folderPopUp()->size());
    const QRect edit(editor->editField()->mapTo(window, QPoint(0, 0)), editor->editField()->size());
    EXPECT_LE(popUp.right(), edit.left());
    // The two vertical ranges must overlap, which puts pop-up and pattern side by side without
    // requiring equal heights.
    EXPECT_TRUE(popUp.top() < edit.bottom() && edit.top() < popUp.bottom());
    EXPECT_EQ(edit.top(), row.page().patternField()->mapTo(window, QPoint(0, 0)).y());
    // Watching starts once the editor is open, so the count covers what closing it reports.
    QSignalSpy edited(&row.area(), &ComVantorel_FerloActionValueArea::edited);
    row.closeEditor();
    EXPECT_EQ(edited.count(), 0);
    // The action is taken from the row again and compared with the stored one, which catches a
    // change that was made without a signal.
    EXPECT_TRUE(row.open.row->action()->isEqual(*row.stored));
}

TEST_F(FileSpecifierRowTest, TheEditorLiesOverTheRowsFieldInsideTheWindowHoweverLongTheFolderName)
{
    // A name far wider than the row can show; it must neither push the pattern out of the window
    // nor widen the popover past its edge.
    const QString wide = QStringLiteral("Quarterly statements of every account held with the cooperative bank since 2019");
    ASSERT_TRUE(QDir(dir_.path()).mkpath(wide));
    const struct {
        const char* folder;
        QString name;
    } cases[] = {{"short", QStringLiteral("Inbox")}, {"wide", wide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Holds the UTF-8 bytes for as long as constData() is in use.
        const QByteArray name = c.name.toUtf8();
        RetargetRow row(specifier(name.constData(), {"name", "extension"}));
        QWidget* window = &row.window;
        // Pending layout work must finish before the field is measured; the same holds for the
        // editor after it opens.
        QCoreApplication::processEvents();
        ComVantorel_FerloTokenField* field = row.page().patternField();
        // Measured before the editor opens, as the place where the editor's pattern is expected to
        // land.
        const QRect source(field->mapTo(window, QPoint(0, 0)), field->size());
        EXPECT_TRUE(window->rect().contains(source)) << "the row's field stays in the window";
        EXPECT_GE(source.width(), 100) << "the folder's name leaves the pattern room";
        auto* editor = row.openEditor();
        ASSERT_TRUE(editor && editor->isOpen());
        QCoreApplication::processEvents();
        const QRect popover = editor->popover()->geometry();
        const QRect edit(editor->editField()->mapTo(window, QPoint(0, 0)), editor->editField()->size());
        const QRect popUp(editor->folderPopUp()->mapTo(window, QPoint(0, 0)), editor->folderPopUp()->size());
        EXPECT_TRUE(window->rect().contains(popover))
            << popover.x() << "," << popover.y() << " " << popover.width() << "x" << popover.height();
        // Compared exactly: the pattern must not jump when the editor opens, however much room the
        // folder pop-up wants.
        EXPECT_EQ(edit.x(), source.x()) << "the pattern lies over the row's field";
        EXPECT_EQ(edit.y(), source.y());
        EXPECT_LE(popUp.right(), edit.left());
        EXPECT_GE(popUp.left(), popover.left()) << "the pop-up narrows inside the popover";
        row.closeEditor();
    }
}

TEST_F(FileSpecifierRowTest, AnotherFolderAndPatternReachTheActionWhenTheEditorCloses)
{
    RetargetRow row(specifier("Inbox", {"name"}));
    auto* editor = row.openEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    // Sets the folder on the pop-up's controller directly, without going through its menu.
    editor->folderPopUpController().setObjectValue(
        Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(folderPath("Outbox")))));
    ComVantorel_FerloTokenField* edit = editor->editField();
    edit->setFocus();
    // End puts the cursor behind the name token, so the typed text is appended and the pattern
    // becomes <name>.done.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(".done"));
    // Set up after the edits, so the single signal expected below comes from closing the editor,
    // with folder and pattern reported together.
    QSignalSpy edited(&row.area(), &ComVantorel_FerloActionValueArea::edited);
    row.closeEditor();
    EXPECT_EQ(edited.count(), 1);
    const auto held = row.held().as<Specifier>();
    ASSERT_TRUE(held && held->folder());
    EXPECT_EQ(held->folder()->path(), folderPath("Outbox"));
    EXPECT_EQ(names(held->tokens()), QStringLiteral("<name>.done"));
    // The row's label must follow the new folder too, not just the held value.
    EXPECT_EQ(row.page().folderLabel()->toolTip(), folderPath("Outbox"));
    EXPECT_FALSE(row.open.row->action()->isEqual(*row.stored));
}

TEST_F(FileSpecifierRowTest, WithoutAFolderTheEditorShowsTheFirstRecentFolder)
{
    // A specifier with a pattern but a null folder.
    RetargetRow row(Value(platform::ObjectPtr(std::make_shared<Specifier>(nullptr, filenameTokens({"name"}).toArray()))));
    ComVantorel_FerloPickerContext context;
    context.recentFolders->items = {Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(folderPath("Outbox"))))};
    // The recent folders are supplied before the value is shown again and the editor is opened, so
    // that Outbox is there to fall back on.
    row.area().setPickerContext(context);
    row.area().showValue();
    auto* editor = row.openEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ASSERT_TRUE(editor->folderPopUpController().folderValue());
    EXPECT_EQ(editor->folderPopUpController().folderValue()->path(), folderPath("Outbox"));
    EXPECT_EQ(names(row.page().patternField()->elements()), QStringLiteral("<name>")) << "the row's field is left alone";
}

} // namespace
