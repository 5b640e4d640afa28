// The token menus of the pattern editors: every token of the edit field but
// the path separator opens its options, a choice changes the token in the
// field and the example, the row's field has no menus, and a date token's
// menu opens the date pattern editor.

#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pane/tokens/options/PatternTokenMenus.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using platform::Array;
using platform::Value;
using Editor = ComVantorel_FerloFilenamePatternEditorController;
using Token = ComVantorel_FerloFormatToken;

// Exercises the token menus of the pattern editors inside a real window. EditorWindow installs the
// menus on an editor, attaches it to a row field and opens it on a pattern; a test then takes the
// menu of one token in the edit field, triggers an item and reads the result back from that field.
// It has to be read back by index, because a choice puts a changed copy in the field and leaves
// the token the pattern was built from as it was. Items that lead to a further editor are followed
// until that editor is open.
struct EditorWindow {
    explicit EditorWindow(std::unique_ptr<Editor> made) : editor(std::move(made))
    {
        // The classes are registered here, so the tests make their EditorWindow before they look
        // up tokens by name.
        ferloRegisterTokenClasses();
        // The setting is handed to the editor by pointer and reduced from the start, so the tests
        // need not sit through fades.
        motion.setReduced(true);
        editor->setMotionSetting(&motion);
        // An empty function in place of the beep keeps the tests silent.
        editor->setBeep([] {});
        ComVantorel_FerloPatternTokenMenus::install(*editor);
        // Made without a parent; adding it to the window's layout below hands it to the window,
        // which deletes it.
        row = new ComVantorel_FerloTokenField(editor->tokenClassName());
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(100);
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(640, 560);
        window.show();
        editor->attachToField(row);
    }

    // Shows the pattern in the row and hands the same pattern to the editor, then lets pending
    // events run so that the popover is laid out before a test measures or clicks it.
    void open(const Array& pattern)
    {
        row->setElements(pattern);
        editor->runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row, {});
        QApplication::processEvents();
    }

    // The menu is made without a parent, so the returned pointer owns it. It is empty when the
    // token has no menu, as for the path separator or for tokens in the row's field.
    std::unique_ptr<QMenu> menuAt(ComVantorel_FerloTokenField& field, qsizetype index)
    {
        return std::unique_ptr<QMenu>(field.tokenDelegate().menuForToken(field.elements().at(index).toObject(), nullptr));
    }

    // Members are destroyed from the last to the first, so the editor goes while the window, its
    // row and this setting are still there. Moving the editor above them would turn that round.
    platform::ui::MotionSetting motion;
    QWidget window;
    std::unique_ptr<Editor> editor;
    ComVantorel_FerloTokenField* row = nullptr;
};

Value named(const QString& name)
{
    return Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(name));
}

TEST(PatternTokenMenusTest, EveryVariantGivesItsTokensTheirOptions)
{
    // Each variant gives a function and not an editor, because every pass needs a new one to hand
    // over to its window.
    const struct {
        const char* variant;
        std::function<std::unique_ptr<Editor>()> make;
        const char* token;
        bool hasText;
    } variants[] = {
        {"name", [] { return std::make_unique<Editor>(); }, "name", true},
        {"comment", [] { return std::make_unique<ComVantorel_FerloCommentPatternEditorController>(); }, "name", true},
        // The log's tokens are plain words: only replacements and a default.
        {"log message", [] { return std::make_unique<ComVantorel_FerloLogMessagePatternEditorController>(); },
         "file", false},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.variant);
        EditorWindow host(variant.make());
        // Looked up through the editor's own token class, since the variants do not share one set
        // of tokens.
        const auto name = host.editor->tokenClass().tokenWithName(QLatin1String(variant.token));
        ASSERT_TRUE(name);
        host.open({Value(QStringLiteral("A ")), Value(platform::ObjectPtr(name))});
        ComVantorel_FerloTokenField& field = *host.editor->editField();
        const std::unique_ptr<QMenu> menu = host.menuAt(field, 1);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Replace text…")));
        EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Set default…")));
        EXPECT_FALSE(host.menuAt(*host.row, 1)) << "the row's field has no menus";
        // The log message's token has no case items, so there is nothing more to trigger.
        if (!variant.hasText)
            continue;
        QAction* upper = ferlotest::menuItemTitled(*menu, QStringLiteral("UPPERCASE"));
        ASSERT_TRUE(upper);
        upper->trigger();
        // Fetched from the field again: the choice has put another token at index 1, while name
        // still points to the one the pattern was opened with.
        const auto changed = field.elements().at(1).as<Token>();
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->stringCase(), Token::UpperCase);
        // The stored pattern's token is not changed in place.
        EXPECT_EQ(name->stringCase(), Token::NoCaseChange);
    }
}

TEST(PatternTokenMenusTest, AChoiceRefreshesTheExampleAndTheSeparatorHasNoMenu)
{
    EditorWindow host(std::make_unique<Editor>());
    // Set before opening, as the pattern below holds a path separator.
    host.editor->setAllowsPathSeparator(true);
    host.open({named(QStringLiteral("name")), named(QStringLiteral("pathSeparator")), Value(QStringLiteral("x"))});
    ComVantorel_FerloTokenField& field = *host.editor->editField();
    const QString before = host.editor->exampleField()->text();
    EXPECT_FALSE(host.menuAt(field, 1));
    const std::unique_ptr<QMenu> menu = host.menuAt(field, 0);
    ASSERT_TRUE(menu);
    ferlotest::menuItemTitled(*menu, QStringLiteral("UPPERCASE"))->trigger();
    // Lets any update of the example that is still waiting run before its text is read.
    QApplication::processEvents();
    EXPECT_NE(host.editor->exampleField()->text(), before);
    EXPECT_TRUE(host.editor->exampleField()->text().startsWith(QStringLiteral("ITEM")))
        << host.editor->exampleField()->text().toStdString();
}

TEST(PatternTokenMenusTest, ADateTokensMenuOpensTheDatePatternEditor)
{
    EditorWindow host(std::make_unique<Editor>());
    host.open({named(QStringLiteral("dateAdded"))});
    ComVantorel_FerloTokenField& field = *host.editor->editField();
    const std::unique_ptr<QMenu> menu = host.menuAt(field, 0);
    ASSERT_TRUE(menu);
    QAction* pattern = ferlotest::menuItemTitled(*menu, QStringLiteral("Edit Date Pattern…"));
    ASSERT_TRUE(pattern);
    // The item can be chosen here, where the pattern editor provides the date editor; a menu made
    // with nothing but a field shows it disabled.
    EXPECT_TRUE(pattern->isEnabled());
    EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Adjust Date…")));
    pattern->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(host.editor->dateController());
    EXPECT_TRUE(host.editor->dateController()->isOpen());
}

TEST(PatternTokenMenusTest, TheListItemPickerOpensOnThePatternEditorsPopoverAtTheTokenAndSetsTheItem)
{
    EditorWindow host(std::make_unique<Editor>());
    const auto list = ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"));
    // The list subformat is what brings the item for choosing a list entry into the menu of an
    // otherwise plain name token.
    list->setSubformat(ComVantorel_FerloSubformat::listOf(ComVantorel_FerloSubformat::string()));
    const Array pattern{Value(QStringLiteral("Tagged ")), Value(platform::ObjectPtr(list)), Value(QStringLiteral(" x"))};
    host.open(pattern);
    ComVantorel_FerloTokenField& field = *host.editor->editField();
    const std::unique_ptr<QMenu> menu = host.menuAt(field, 1);
    ASSERT_TRUE(menu);
    QAction* select = ferlotest::menuItemTitled(*menu, QStringLiteral("Select List Item…"));
    ASSERT_TRUE(select);
    select->trigger();
    QApplication::processEvents();

    auto* picker = host.editor->findChild<ComVantorel_FerloOccurrencePicker*>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->isOpen());
    platform::ui::Popover* own = picker->popover();
    platform::ui::Popover* editorPopover = host.editor->popover();
    // An overlay of the sheet's window, a child of the pattern editor's
    // popover, pointing at the token's chip in the edit field.
    EXPECT_FALSE(own->isWindow());
    // The picker lies inside the window as a child widget, so its place can be compared with the
    // chip's in the window's coordinates.
    EXPECT_EQ(own->parentWidget(), &host.window);
    EXPECT_EQ(own->parentPopover(), editorPopover);
    EXPECT_EQ(own->anchor(), &field);
    EXPECT_EQ(picker->motionSetting(), &host.motion) << "it fades as the pattern editor does";
    EXPECT_TRUE(editorPopover->geometry().contains(own->geometry())) << "over the pattern editor's popover";
    // The token's rectangle is in the field's coordinates. Only its corner has to be mapped to the
    // window; the size stays the same.
    const QRect chip(field.mapTo(&host.window, field.rectForToken(list).topLeft()), field.rectForToken(list).size());
    const QPoint tip = own->mapTo(&host.window, own->tailTip());
    EXPECT_GE(tip.x(), chip.left()) << "the tail points at the chip";
    EXPECT_LE(tip.x(), chip.right());
    // The lower edge is written as y plus height because QRect::bottom() is one pixel less. One
    // pixel of rounding is allowed.
    EXPECT_LE(std::abs(tip.y() - (chip.y() + chip.height())), 1) << "at the chip's edge";
    // The text before the token has seven characters and the token takes up one position, which
    // makes 8.
    EXPECT_EQ(field.textCursor().position(), 8) << "the caret just after the token";

    // The label is clicked as well as the number field because a plain label lets a mouse press go
    // on to its parent, so the click could be taken for one outside the picker.
    for (QWidget* inside : {static_cast<QWidget*>(picker->numberField()),
                            static_cast<QWidget*>(picker->popover()->findChild<QLabel*>())}) {
        QTest::mouseClick(inside, Qt::LeftButton);
        EXPECT_TRUE(host.editor->isOpen()) << "a click in the picker leaves the pattern editor open";
        ASSERT_TRUE(picker->isOpen());
    }

    // The third from the end, typed and not confirmed, is taken on closing.
    picker->referencePointButtons()->setCurrentIndex(1);
    picker->numberField()->findChild<QLineEdit*>()->setText(QStringLiteral("3"));
    picker->close();
    ferlotest::processEventsUntil([&] { return !picker->isOpen(); });
    EXPECT_TRUE(host.editor->isOpen()) << "the pattern editor stays open";
    const auto chosen = field.elements().at(1).as<Token>();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->listSelection(), -3);
    // No selection was ever set on this token, so it still stands for the whole list.
    EXPECT_EQ(list->listSelection(), Token::wholeList) << "the stored pattern's token is not changed in place";
}

} // namespace
