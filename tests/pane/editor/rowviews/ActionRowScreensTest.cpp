// The action rows of each value page and their option panels drawn under
// Xvfb, light and dark, at scale 1 and 2 (build/<preset>/screens/editor-actions/).

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowGalleryScreens.h"

using namespace rowviewstest;

namespace {

class ActionRowScreensTest : public ActionRowsTest {};

TEST_F(ActionRowScreensTest, WritesEachActionLayoutAndOptionPanelLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    writeGalleryScreens<ActionRowGallery>("FERLO_ACTION_ROWS_CHILD", QStringLiteral("ActionRowScreensTest.*"),
                                          QStringLiteral("editor-actions"), QStringLiteral("action-rows"), 800);
}

} // namespace
