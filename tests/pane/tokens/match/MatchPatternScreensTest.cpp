// Screenshots of the match pattern editor over a content pattern (with the
// occurrence picker and a custom token), and of the text and date token
// editors open over a token of it, light and dark, at scale 1 and 2, drawn
// on a real X server.

#include "MatchPatternFixture.h"

#include "model/tokens/DateMatchToken.h"
#include "pane/tokens/match/DateMatchTokenEditorController.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace matchtest;
using platform::Array;
using platform::Value;

namespace {

// Set in the environment of the run that draws; the test takes its other branch when it is absent.
constexpr const char* childVariable = "FERLO_MATCH_PATTERN_SCREENS_CHILD";

// These names serve twice: for the paths of the pictures and as the value that writeShot compares
// to decide what to open.
const QStringList& shots()
{
    static const QStringList names{QStringLiteral("pattern"), QStringLiteral("text-token"),
                                   QStringLiteral("date-token")};
    return names;
}

const QString area = QStringLiteral("editor-match-patterns");

QStringList screenPaths(const QString& scale)
{
    return ferlotest::screenshotPaths(area, shots(), scale);
}

void writeShot(const QString& shot, const QString& path)
{
    // Each picture starts from a new sheet, so no token editor or caret is left from the one
    // before.
    Sheet sheet;
    const auto number = custom(QStringLiteral("Invoice number"));
    const auto paid = Token::initCustomTokenWithName(QStringLiteral("Paid on"), Token::customDate);
    // Without detection the date editor shows its parts, here year, dash and month, which are what
    // the picture is meant to show.
    paid->setAutodetect(false);
    paid->setSubTokens(Array{Value(ComVantorel_FerloDateMatchToken::dateMatchClass().tokenWithName(QStringLiteral("year"))),
                             Value(QStringLiteral("-")),
                             Value(ComVantorel_FerloDateMatchToken::dateMatchClass().tokenWithName(QStringLiteral("month")))});
    const auto client = custom(QStringLiteral("Client"));
    sheet.rule.available = {client};
    // The client token is not in the pattern; it is there to be offered among the custom tokens.
    sheet.editor->setCustomTokens([client] { return QList<ComVantorel_FerloFormatToken::TokenPtr>{client}; });
    sheet.editor->setInstructionText(QStringLiteral("Build the pattern from text and the elements below:"));
    // The occurrence picker belongs to content patterns, so it appears in this one shot only.
    sheet.editor->setContentPattern(shot == QLatin1String("pattern"));
    sheet.open(Array{text(QStringLiteral("Invoice ")), Value(number), text(QStringLiteral(" paid ")), Value(paid)});
    // The shot named "pattern" matches neither name, so it is taken with no token editor open.
    if (shot == QLatin1String("text-token"))
        sheet.editor->editMatchToken(Value(number));
    else if (shot == QLatin1String("date-token"))
        sheet.editor->editMatchToken(Value(paid));
    QApplication::processEvents();
    // A failed grab is recorded but does not return, so both editors are still closed below, the
    // inner one first.
    EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet.window, path)) << path.toStdString();
    sheet.closeTokenEditor();
    sheet.editor->close();
}

TEST(MatchPatternScreensTest, WritesThePatternAndTokenEditorsLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    // The test has two roles. With the variable set it draws the shots and returns; otherwise it
    // passes on the variable's name, a filter for this suite and the expected paths, so that the
    // drawing can be done at each scale.
    if (qEnvironmentVariableIsSet(childVariable)) {
        ferloRegisterTokenClasses();
        return ferlotest::writeShotsInEveryTheme(area, shots(), writeShot);
    }
    // False means the tool is not there, which skips the test instead of failing it.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("MatchPatternScreensTest.*"),
                                                   screenPaths, 500))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
