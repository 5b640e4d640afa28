// The token menus of the pattern editors: every token of the edit field but
// the path separator opens its options, a choice changes the token in the
// field and the example, the row's field has no menus, and a date token's
// menu opens the date pattern editor.

#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/CommentPatternEditorController.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/LogMessagePatternEditorController.h"
#include "pane/tokens/options/PatternTokenMenus.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::Array;
using platform::Value;
using Editor = ComVantorel_FerloFilenamePatternEditorController;
using Token = ComVantorel_FerloFormatToken;

struct EditorWindow {
    explicit EditorWindow(std::unique_ptr<Editor> made) : editor(std::move(made))
    {
        ferloRegisterTokenClasses();
        motion.setReduced(true);
        editor->setMotionSetting(&motion);
        editor->setBeep([] {});
        ComVantorel_FerloPatternTokenMenus::install(*editor);
        row = new ComVantorel_FerloTokenField(editor->tokenClassName());
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(100);
        layout->addWidget(row);
        layout->addStretch(1);
        window.resize(640, 560);
        window.show();
        editor->attachToField(row);
    }

    void open(const Array& pattern)
    {
        row->setElements(pattern);
        editor->runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row, {});
        QApplication::processEvents();
    }

    std::unique_ptr<QMenu> menuAt(ComVantorel_FerloTokenField& field, qsizetype index)
    {
        return std::unique_ptr<QMenu>(field.tokenDelegate().menuForToken(field.elements().at(index).toObject(), nullptr));
    }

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
        const auto name = host.editor->tokenClass().tokenWithName(QLatin1String(variant.token));
        ASSERT_TRUE(name);
        host.open({Value(QStringLiteral("A ")), Value(platform::ObjectPtr(name))});
        ComVantorel_FerloTokenField& field = *host.editor->editField();
        const std::unique_ptr<QMenu> menu = host.menuAt(field, 1);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Replace text…")));
        EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Set default…")));
        EXPECT_FALSE(host.menuAt(*host.row, 1)) << "the row's field has no menus";
        if (!variant.hasText)
            continue;
        QAction* upper = ferlotest::menuItemTitled(*menu, QStringLiteral("UPPERCASE"));
        ASSERT_TRUE(upper);
        upper->trigger();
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
    host.editor->setAllowsPathSeparator(true);
    host.open({named(QStringLiteral("name")), named(QStringLiteral("pathSeparator")), Value(QStringLiteral("x"))});
    ComVantorel_FerloTokenField& field = *host.editor->editField();
    const QString before = host.editor->exampleField()->text();
    EXPECT_FALSE(host.menuAt(field, 1));
    const std::unique_ptr<QMenu> menu = host.menuAt(field, 0);
    ASSERT_TRUE(menu);
    ferlotest::menuItemTitled(*menu, QStringLiteral("UPPERCASE"))->trigger();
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
    EXPECT_TRUE(pattern->isEnabled());
    EXPECT_TRUE(ferlotest::menuItemTitled(*menu, QStringLiteral("Adjust Date…")));
    pattern->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(host.editor->dateController());
    EXPECT_TRUE(host.editor->dateController()->isOpen());
}

} // namespace
