// Screenshots of each option editor open over a token field, of the
// replace-text editor and of a number token's menu, light and dark, at
// scale 1 and 2, drawn on a real X server.

#include "TokenOptionTestSupport.h"
#include "model/tokens/TextReplacement.h"
#include "pane/tokens/options/DateAdjustmentController.h"
#include "pane/tokens/options/DefaultTextValueController.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/NumberFormatEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "pane/tokens/options/TokenOptionEditors.h"

#include <QDir>
#include <QMenu>

#include <memory>

namespace {

using namespace tokenoptionstest;
using Editors = ComVantorel_FerloTokenOptionEditors;

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_TOKEN_OPTION_SCREENS_CHILD";

const QStringList shots{"digits", "default-text", "date-adjustment", "number-adjustment", "list-item",
                        "replace-text", "token-menu"};

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/token-options");
}

QStringList screenPaths(const QString& scale)
{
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
    TokenPtr token = tokenOfKind(shot == QStringLiteral("default-text") || shot == QStringLiteral("replace-text")
                                     ? QStringLiteral("name")
                                     : QStringLiteral("size"),
                                 shot == QStringLiteral("replace-text") || shot == QStringLiteral("default-text")
                                     ? S::string()
                                     : S::number());
    token->setIntegerDigits(shot == QStringLiteral("digits") ? 3 : 0);
    token->setTextReplacements({ComVantorel_FerloTextReplacement::textReplacementWithFindText(
                                    QStringLiteral("_"), QStringLiteral(" ")),
                                ComVantorel_FerloTextReplacement::textReplacementWithFindText(
                                    QStringLiteral("draft"), QString())});
    return token;
}

void writeShot(const QString& shot, const QString& path)
{
    FieldWindow host;
    host.window.resize(520, 340);
    host.show(shotToken(shot));
    Editors editors;
    const Editors::Context context{host.field, {}, {}};
    if (shot == QStringLiteral("token-menu")) {
        const std::unique_ptr<QMenu> menu(editors.menuForToken(host.token, context));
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
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    const QStringList& themes = ferlotest::screenshotThemes();
    for (qsizetype s = 0; s < shots.size(); ++s)
        for (qsizetype t = 0; t < themes.size(); ++t) {
            ferlotest::applyScreenshotTheme(themes.at(t));
            writeShot(shots.at(s), paths.at(s * themes.size() + t));
        }
}

TEST(TokenOptionScreensTest, WritesEachEditorAndATokenMenuLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(screensFolder());
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable,
                                                   QStringLiteral("TokenOptionScreensTest.*"), screenPaths, 100))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
