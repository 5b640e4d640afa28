// Screenshots of each option editor open over a token field, of the list
// item picker opened from the name pattern editor, of the replace-text
// editor and of a number token's menu, light and dark, at scale 1 and 2,
// drawn on a real X server.

#include "TokenOptionTestSupport.h"
#include "model/tokens/TextReplacement.h"
#include "pane/tokens/options/DateAdjustmentController.h"
#include "pane/tokens/options/DefaultTextValueController.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/NumberFormatEditorController.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pane/tokens/options/PatternTokenMenus.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "pane/tokens/options/ReplaceTextRowController.h"
#include "pane/tokens/options/ReplaceTextRowView.h"
#include "pane/tokens/options/TokenOptionEditors.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace tokenoptionstest;
using Editors = ComVantorel_FerloTokenOptionEditors;

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_TOKEN_OPTION_SCREENS_CHILD";

// These names are file names and also choose the token and the editor. A name that matches no
// branch in writeShot is drawn as the replace-text editor, so a new shot needs a branch of its own
// there.
const QStringList shots{"digits",       "default-text", "date-adjustment",     "number-adjustment",
                        "list-item",    "replace-text", "replace-text-closing", "token-menu",
                        "list-item-in-editor"};

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/token-options");
}

QStringList screenPaths(const QString& scale)
{
    // Themes vary fastest within a shot, and writeScreenshots computes its index from that order,
    // so the two must change together. The single arg() call with four values fills all places at
    // once, so a percent sign in the folder's path is not taken for a placeholder.
    QStringList paths;
    for (const QString& shot : shots)
        for (const QString& theme : ferlotest::screenshotThemes())
            paths.append(QStringLiteral("%1/%2-%3-%4x.png").arg(screensFolder(), shot, theme, scale));
    return paths;
}

TokenPtr shotToken(const QString& shot)
{
    using S = ComVantorel_FerloSubformat;
    if (shot == QStringLiteral("date-adjustment"))
        return tokenOfKind(QStringLiteral("date added"), S::date());
    if (shot == QStringLiteral("list-item")) {
        TokenPtr tags = tokenOfKind(QStringLiteral("tags"), S::listOf(S::string()));
        tags->setListSelection(-2);
        return tags;
    }
    // The name and the subformat are picked by the same two shots, default-text and replace-text,
    // and must stay in step: those get a text token, while digits, number-adjustment and
    // token-menu get a number.
    TokenPtr token = tokenOfKind(shot == QStringLiteral("default-text") || shot == QStringLiteral("replace-text")
                                     ? QStringLiteral("name")
                                     : QStringLiteral("size"),
                                 shot == QStringLiteral("replace-text") || shot == QStringLiteral("default-text")
                                     ? S::string()
                                     : S::number());
    token->setIntegerDigits(shot == QStringLiteral("digits") ? 3 : 0);
    // Gives the replace-text shots two rows, one that turns "_" into a space and one with an empty
    // replacement. The other tokens that get this far carry them too.
    token->setTextReplacements({ComVantorel_FerloTextReplacement::textReplacementWithFindText(
                                    QStringLiteral("_"), QStringLiteral(" ")),
                                ComVantorel_FerloTextReplacement::textReplacementWithFindText(
                                    QStringLiteral("draft"), QString())});
    return token;
}

// The list item picker as the name pattern editor opens it from a token's
// menu: a child of the editor's popover, pointing at the token.
void writeEditorShot(const QString& path)
{
    // Declared first and so destroyed last, because the editor is given its address. The editor in
    // turn goes before the window that holds its row.
    platform::ui::MotionSetting still;
    still.setReduced(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addSpacing(80);
    ComVantorel_FerloFilenamePatternEditorController editor;
    editor.setMotionSetting(&still);
    // Has to come before the menu is asked for below, which is expected to offer the list item
    // entry.
    ComVantorel_FerloPatternTokenMenus::install(editor);
    auto* row = new ComVantorel_FerloTokenField(editor.tokenClassName());
    layout->addWidget(row);
    layout->addStretch(1);
    window.resize(640, 520);
    const platform::Array pattern{platform::Value(shotToken(QStringLiteral("list-item"))),
                                  platform::Value(QStringLiteral(" ")),
                                  platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name")))};
    row->setElements(pattern);
    editor.attachToField(row);
    window.show();
    editor.runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row, nullptr);
    QApplication::processEvents();
    // The menu is taken from the editor's own field and not from the row in the window, so the
    // picker points at the token inside the popover. The list token is element 0 of the pattern.
    ComVantorel_FerloTokenField& field = *editor.editField();
    // Made without a parent widget, so the unique_ptr is what deletes the menu.
    const std::unique_ptr<QMenu> menu(field.tokenDelegate().menuForToken(field.elements().at(0).toObject(), nullptr));
    ASSERT_TRUE(menu);
    QAction* select = ferlotest::menuItemTitled(*menu, QStringLiteral("Select List Item…"));
    ASSERT_TRUE(select);
    // Runs the entry without ever showing the menu, which therefore does not appear in the
    // picture.
    select->trigger();
    QApplication::processEvents();
    auto* picker = editor.findChild<ComVantorel_FerloOccurrencePicker*>();
    EXPECT_TRUE(picker && picker->isOpen());
    EXPECT_TRUE(editor.isOpen());
    EXPECT_TRUE(ferlotest::grabWindowToFile(&window, path)) << path.toStdString();
    // Checked again because a picker that closed during the grab would leave a picture without it,
    // and the file alone would not tell.
    EXPECT_TRUE(picker && picker->isOpen()) << "after the grab";
    editor.close();
}

// The replace-text editor as it closes: the row without a find text is
// grey on its way out, the rows that are kept are not.
void writeClosingShot(const QString& path)
{
    FieldWindow host;
    host.window.resize(520, 340);
    host.show(shotToken(QStringLiteral("replace-text")));
    Editors editors;
    ComVantorel_FerloReplaceTextController& editor = editors.replaceTextEditor();
    host.open(editor);
    // The new row is expected right after the first, at index 1, ahead of the "draft" row. Only
    // its replacement is filled in, which makes it the row without a find text.
    editor.rows().at(0)->rowView()->addButton()->click();
    editor.rows().at(1)->replaceField()->setText(QStringLiteral("orphan"));
    // Switched on only now, after the opening, so that close() starts a visible motion and the
    // grab catches the editor halfway out.
    host.still.setReduced(false);
    editor.close();
    EXPECT_TRUE(ferlotest::grabWindowToFile(&host.window, path)) << path.toStdString();
    // Lets the closing finish before the editors and the window are destroyed and the next shot
    // begins.
    ferlotest::processEventsUntil([&] { return !editor.isOpen() && !editor.popover()->isVisible(); });
}

void writeShot(const QString& shot, const QString& path)
{
    if (shot == QStringLiteral("list-item-in-editor"))
        return writeEditorShot(path);
    if (shot == QStringLiteral("replace-text-closing"))
        return writeClosingShot(path);
    FieldWindow host;
    host.window.resize(520, 340);
    host.show(shotToken(shot));
    // Declared after the host, so the editors are destroyed while the field they were opened on
    // still exists.
    Editors editors;
    const Editors::Context context{host.field, {}, {}};
    if (shot == QStringLiteral("token-menu")) {
        const std::unique_ptr<QMenu> menu(editors.menuForToken(host.token, context));
        // popup() returns at once, where exec() would wait for a choice and never reach the grab.
        // The menu is a window of its own, so it is grabbed itself and not the host's window.
        menu->popup(host.window.mapToGlobal(QPoint(20, 40)));
        ASSERT_TRUE(ferlotest::grabWindowToFile(menu.get(), path));
        return;
    }
    ComVantorel_FerloTokenOptionEditor* editor = nullptr;
    if (shot == QStringLiteral("digits"))
        editor = &editors.numberFormatEditor();
    else if (shot == QStringLiteral("default-text"))
        editor = &editors.defaultTextEditor();
    else if (shot == QStringLiteral("date-adjustment"))
        editor = &editors.dateAdjustmentEditor();
    else if (shot == QStringLiteral("number-adjustment"))
        editor = &editors.numberAdjustmentEditor();
    else if (shot == QStringLiteral("list-item"))
        editor = &editors.listItemPicker();
    else
        editor = &editors.replaceTextEditor();
    host.open(*editor);
    ASSERT_TRUE(ferlotest::grabWindowToFile(&host.window, path));
    host.close(*editor);
}

void writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    // The scale comes from the same variable that Qt reads, so the file name matches what is
    // drawn; without it the files end in -1x.
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    const QStringList& themes = ferlotest::screenshotThemes();
    for (qsizetype s = 0; s < shots.size(); ++s)
        for (qsizetype t = 0; t < themes.size(); ++t) {
            // Set before writeShot builds its widgets, so they are created in the theme that the
            // file name gives.
            ferlotest::applyScreenshotTheme(themes.at(t));
            // With two themes, default-text at s = 1 takes paths 2 and 3.
            writeShot(shots.at(s), paths.at(s * themes.size() + t));
        }
}

TEST(TokenOptionScreensTest, WritesEachEditorAndATokenMenuLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    // The test runs twice over: the outer run starts copies of the program with this variable set,
    // and a copy only draws. Without this early return each copy would go on to start copies
    // itself.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(screensFolder());
    // The outer run gets the path function itself, so it looks for the same names that the copies
    // write at each scale. A false result skips the test instead of failing it.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("TokenOptionScreensTest.*"), screenPaths, 100))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
