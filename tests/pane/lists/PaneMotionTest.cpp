#include "tests/pane/lists/PaneListsFixture.h"

#include "pane/editor/RuleController.h"
#include "pane/lists/PrefListsPane.h"

// The rule editor that the folder list opens animates (popovers, rows) as
// the rest of the pane does: the desktop's reduced-motion setting reaches it
// through the pane controller.
using PaneMotionTest = PaneListsFixture;

TEST_F(PaneMotionTest, TheRuleEditorFollowsThePanesMotionSetting)
{
    ComVantorel_FerloRuleController& editor = lists->pane().ruleController();
    ASSERT_TRUE(pref->motionSetting());
    EXPECT_EQ(editor.motionSetting(), pref->motionSetting());
}
