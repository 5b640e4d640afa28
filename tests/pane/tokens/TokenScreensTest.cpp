// Screenshots of a token field holding a pattern and of a token palette,
// light and dark, at scale 1 and 2, drawn on a real X server.

#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/tokens/TokenPalette.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_TOKEN_SCREENS_CHILD";

// Runs in two roles, told apart by the child variable. Without it, the test hands its own filter
// and the list of expected paths to expectScreenshotsAtEachScale; with it, the same test builds
// the windows and writes the images. Both roles take their file names from screenPaths, so the
// scale the child reads from its environment has to be the one the parent expects.
QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/tokens");
}

// The order is relied on by writeScreenshots: all themes of the field first, then all themes of
// the palette. With two themes, entries 0 and 1 are the field and 2 and 3 the palette.
QStringList screenPaths(const QString& scale)
{
    QStringList paths;
    for (const QString& shot : {QStringLiteral("field"), QStringLiteral("palette")})
        for (const QString& theme : ferlotest::screenshotThemes())
            paths.append(QStringLiteral("%1/%2-%3-%4x.png").arg(screensFolder(), shot, theme, scale));
    return paths;
}

platform::ObjectPtr filenameToken(const QString& name)
{
    return ComVantorel_FerloFilenameFormatToken::tokenWithName(name);
}

std::unique_ptr<QWidget> fieldWindow()
{
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("New name:")));
    auto* field = new ComVantorel_FerloTokenField(ComVantorel_FerloFilenameFormatToken::archivedClassName());
    field->setElements({platform::Value(QStringLiteral("Invoice ")),
                        platform::Value(filenameToken(QStringLiteral("name"))),
                        platform::Value(QStringLiteral(" – ")),
                        platform::Value(filenameToken(QStringLiteral("kind"))), platform::Value(QStringLiteral(".")),
                        platform::Value(filenameToken(QStringLiteral("extension")))});
    layout->addWidget(field);
    layout->addWidget(new QLabel(QStringLiteral("Comment (empty):")));
    layout->addWidget(new ComVantorel_FerloTokenField(ComVantorel_FerloFilenameFormatToken::archivedClassName()));
    window->resize(360, 130);
    return window;
}

// The palette's tokens take their names from the rule's custom tokens, which must outlive them.
struct PaletteShot {
    // Declared before the window because members are destroyed in reverse order: the window and
    // its palette go first, the custom tokens after them.
    QList<platform::ObjectPtr> customTokens;
    std::unique_ptr<QWidget> window;
};

PaletteShot paletteWindow()
{
    PaletteShot shot;
    shot.window = std::make_unique<QWidget>();
    QWidget* window = shot.window.get();
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Custom tokens:")));
    auto* palette = new ComVantorel_FerloTokenPalette(ComVantorel_FerloFilenameFormatToken::archivedClassName());
    palette->setColumns(3);
    palette->setLineSpacing(8);
    QList<platform::ObjectPtr> tokens;
    for (const QString& name : {QStringLiteral("Client"), QStringLiteral("Project"), QStringLiteral("Invoice"),
                                QStringLiteral("Year"), QStringLiteral("Amount")}) {
        const auto custom
            = ComVantorel_FerloMatchToken::initCustomTokenWithName(name, ComVantorel_FerloMatchToken::customText);
        // The local pointer ends with each pass of the loop; this list is what keeps the custom
        // token alive for the one made from it.
        shot.customTokens.append(custom);
        tokens.append(custom->tokenForFormatting());
    }
    // Set before the tokens, as the cells are sized from it; five tokens in three columns then
    // take two rows.
    palette->prototype().resize(110, palette->prototype().heightForLines());
    palette->setTokens(tokens);
    layout->addWidget(palette);
    // Takes up the height left over, so the layout does not spread it between the label and the
    // palette.
    layout->addStretch();
    window->resize(380, 120);
    return shot;
}

void writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(screensFolder()));
    // Qt scales the drawing by this same variable, so the name of each file matches the scale it
    // was drawn at; unset counts as 1.
    const QStringList paths = screenPaths(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    const QStringList& themes = ferlotest::screenshotThemes();
    for (qsizetype i = 0; i < themes.count(); ++i) {
        // Applied before the windows are built, and they are built anew for each theme, so no
        // widget carries over colours from the last one.
        ferlotest::applyScreenshotTheme(themes.at(i));
        const auto field = fieldWindow();
        ASSERT_TRUE(ferlotest::grabWindowToFile(field.get(), paths.at(i)));
        const PaletteShot palette = paletteWindow();
        ASSERT_TRUE(ferlotest::grabWindowToFile(palette.window.get(), paths.at(themes.count() + i)));
    }
}

TEST(TokenScreensTest, WritesTheFieldAndThePaletteLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    // Has to come first: a child that went on would start children of its own.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QDir().mkpath(screensFolder());
    // The filter must keep matching this test's name, or the child would run nothing and write no
    // images.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("TokenScreensTest.*"), screenPaths, 300))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
