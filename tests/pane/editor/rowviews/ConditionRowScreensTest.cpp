// The condition rows of each value type drawn under Xvfb, light and dark,
// at scale 1 and 2 (build/<preset>/screens/editor-rows/).

#include "tests/pane/editor/rowviews/ConditionRowGallery.h"
#include "tests/pane/editor/rowviews/RowGalleryScreens.h"

using namespace rowviewstest;

namespace {

class ConditionRowScreensTest : public RowsTest {};

TEST_F(ConditionRowScreensTest, WritesOneRowOfEachValueTypeLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    writeGalleryScreens<ConditionRowGallery>("FERLO_CONDITION_ROWS_CHILD", QStringLiteral("ConditionRowScreensTest.*"),
                                             QStringLiteral("editor-rows"), QStringLiteral("condition-rows"), 600);
}

} // namespace
