// The custom token editors on a real X server (Xvfb): opened on a token of
// the match pattern, each points its tail at that token's chip and leaves
// the pattern being edited in sight, at scale 1 and 2.

#include "MatchPatternFixture.h"

#include "model/tokens/DateMatchToken.h"
#include "pane/tokens/match/DateMatchTokenEditorController.h"
#include "tests/pane/tokens/PopoverPointing.h"
#include "tests/support/widgets/RealInput.h"

#include <gtest/gtest.h>

using namespace matchtest;
using platform::Array;
using platform::Value;

namespace {

constexpr const char* childVariable = "FERLO_MATCH_TOKEN_EDITOR_PLACEMENT_CHILD";

void runPlacementCases()
{
    Sheet sheet;
    const auto number = custom(QStringLiteral("Invoice number"));
    const auto paid = Token::initCustomTokenWithName(QStringLiteral("Paid on"), Token::customDate);
    paid->setAutodetect(false);
    paid->setSubTokens(Array{Value(ComVantorel_FerloDateMatchToken::dateMatchClass().tokenWithName(QStringLiteral("year")))});
    sheet.open(Array{text(QStringLiteral("Invoice ")), Value(number), text(QStringLiteral(" paid ")), Value(paid)});
    ASSERT_TRUE(sheet.editor->isOpen());
    ferlotest::processEventsUntil([&] { return sheet.field().isVisible(); });

    const struct {
        const char* what;
        Token::MatchTokenPtr token;
    } cases[] = {{"text token", number}, {"date token", paid}};
    for (const auto& c : cases) {
        ASSERT_TRUE(sheet.editor->editMatchToken(Value(c.token))) << c.what;
        ComVantorel_FerloMatchTokenEditorController* open = sheet.editor->currentEditor();
        ASSERT_TRUE(open && open->popover()) << c.what;
        ferlotest::processEventsUntil([open] { return open->popover()->isVisible(); });
        tokenstest::expectPointsAtTokenInSight(*open->popover(), sheet.field(), c.token, c.what);
        // Placed again as the window changes size, it still points at the token.
        sheet.window.resize(sheet.window.width() + 40, sheet.window.height());
        ferlotest::processEventsUntil([&] { return sheet.window.width() > 900; });
        tokenstest::expectPointsAtTokenInSight(*open->popover(), sheet.field(), c.token, c.what);
        sheet.window.resize(900, 700);
        sheet.closeTokenEditor();
    }
}

TEST(TokenEditorPlacementXvfbTest, TheTokenEditorsPointAtTheirTokenAndLeaveThePatternInSight)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput(
            childVariable, runPlacementCases,
            QStringLiteral("TokenEditorPlacementXvfbTest.TheTokenEditorsPointAtTheirTokenAndLeaveThePatternInSight"),
            QString::fromLatin1(scale));
}

} // namespace
