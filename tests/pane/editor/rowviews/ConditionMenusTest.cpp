// What the condition rows' pop-ups offer, without widgets.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"

using namespace rowviewstest;
using Menus = ComVantorel_FerloConditionMenus;

namespace {

class ConditionMenusTest : public RowsTest {};

TEST_F(ConditionMenusTest, AttributesFollowTheVocabularyWithAnyFileFirst)
{
    const QStringList shape = Menus::attributeMenu(shippedSchema(), QStringLiteral("name")).shape();
    ASSERT_GE(shape.count(), 4);
    EXPECT_EQ(shape.mid(0, 4), (QStringList{"Any File", "-", "Name", "Name without extension"}));
    EXPECT_EQ(shape.count("-"), 1);
    // OpenMeta tags need their tool, unless the condition already tests them.
    EXPECT_FALSE(shape.contains("OpenMeta Tags"));
    EXPECT_TRUE(Menus::attributeMenu(shippedSchema(), QStringLiteral("openMetaTags")).shape().contains("OpenMeta Tags"));
}

TEST_F(ConditionMenusTest, OperatorsAreThoseOfTheTypeAndGroupsOfferSixTargets)
{
    ComVantorel_FerloSimpleCriteriaController row(shippedSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("labelColor")));
    EXPECT_EQ(Menus::operatorMenu(row).count(), 2);
    EXPECT_EQ(Menus::operatorMenu(row).at(0).value, "color is");

    ComVantorel_FerloCompoundCriteriaController group(shippedSchema());
    const platform::ui::MenuModel targets = Menus::targetMenu(group);
    ASSERT_EQ(targets.count(), 6);
    for (qsizetype i = 0; i < targets.count(); ++i)
        EXPECT_EQ(targets.at(i).value, QVariant(quint64(i)));
    EXPECT_EQ(Menus::groupTypeMenu().shape(), (QStringList{"All", "Any", "None"}));
}

TEST_F(ConditionMenusTest, DatesOfferTheTemplateWithoutTheTestedAttributeThenASpecificDate)
{
    ComVantorel_FerloSimpleCriteriaController row(shippedSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("creationDate")));
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("date before")));
    const platform::ui::MenuModel dates = Menus::dateMenu(row.valueContext(), row.valueState());
    EXPECT_EQ(dates.shape(), (QStringList{"Date Added", "Date Created", "Date Modified", "Date Last Opened",
                                          "Date Last Matched", "today", "-", "specific date"}));
    EXPECT_FALSE(dates.at(*dates.indexOfValue(QStringLiteral("creationDate"))).enabled);
    EXPECT_EQ(Menus::dateValue(row.valueState()), "dateAdded");
}

} // namespace
