// What the condition rows' pop-ups offer, without widgets.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"

using namespace rowviewstest;
using Menus = ComVantorel_FerloConditionMenus;

namespace {

class ConditionMenusTest : public RowsTest {};

// The first test reads the menu through shape(), where a separator shows as "-" and other entries
// as their titles.
TEST_F(ConditionMenusTest, AttributesFollowTheVocabularyWithAnyFileFirst)
{
    const QStringList shape = Menus::attributeMenu(shippedSchema(), QStringLiteral("name")).shape();
    // A shorter menu stops the test here, since mid() would otherwise quietly return fewer
    // entries.
    ASSERT_GE(shape.count(), 4);
    EXPECT_EQ(shape.mid(0, 4), (QStringList{"Any File", "-", "Name", "Name without extension"}));
    // Exactly two separators: one after "Any File" and one before "Other…". With no catalogue
    // attributes passed, the vocabulary between them is one unbroken block.
    EXPECT_EQ(shape.count("-"), 2);
    EXPECT_EQ(shape.mid(shape.count() - 2), (QStringList{"-", "Other\u2026"}));
    // OpenMeta tags need their tool, unless the condition already tests them.
    EXPECT_FALSE(shape.contains("OpenMeta Tags"));
    // The second argument is the attribute the row tests now; passing the OpenMeta key there is
    // what brings its entry in.
    EXPECT_TRUE(Menus::attributeMenu(shippedSchema(), QStringLiteral("openMetaTags")).shape().contains("OpenMeta Tags"));
}

// The sheet's catalogue attributes follow the vocabulary's, with the row's
// own; one the catalogue no longer has stays, disabled.
TEST_F(ConditionMenusTest, CatalogueAttributesComeBeforeOther)
{
    // The row's own attribute, dateTaken, is not in the catalogue list passed third, yet the menu
    // must still offer it.
    const platform::ui::MenuModel menu
        = Menus::attributeMenu(shippedSchema(), QStringLiteral("ferlobuiltin:dateTaken"),
                               {QStringLiteral("ferlospot:kMDItemAuthors"), QStringLiteral("ferlospot:kMDItemGone")});
    const QStringList shape = menu.shape();
    // Counted from the end, so the vocabulary may grow without touching this. The catalogue
    // entries keep the order of the list passed in, and the row's own attribute comes after them.
    EXPECT_EQ(shape.mid(shape.count() - 6),
              (QStringList{"-", "Authors", "attribute unavailable", "Date Taken (Ferlo)", "-", "Other\u2026"}));
    // Looked up by its stored key, because the title shown for a missing attribute no longer says
    // which one it was.
    const std::optional<qsizetype> gone = menu.indexOfValue(QStringLiteral("ferlospot:kMDItemGone"));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(menu.at(*gone).enabled);
    EXPECT_TRUE(menu.at(*menu.indexOfValue(QStringLiteral("ferlospot:kMDItemAuthors"))).enabled);
    EXPECT_EQ(Menus::attributeTitle(shippedSchema(), QStringLiteral("ferlospot:kMDItemAuthors")), "Authors");
}

TEST_F(ConditionMenusTest, OperatorsAreThoseOfTheTypeAndGroupsOfferSixTargets)
{
    ComVantorel_FerloSimpleCriteriaController row(shippedSchema());
    // The operators depend on the attribute's type, so the attribute is chosen before the operator
    // menu is built.
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("labelColor")));
    EXPECT_EQ(Menus::operatorMenu(row).count(), 2);
    // An entry's value is the operator key, not the title the user reads.
    EXPECT_EQ(Menus::operatorMenu(row).at(0).value, "color is");

    ComVantorel_FerloCompoundCriteriaController group(shippedSchema());
    const platform::ui::MenuModel targets = Menus::targetMenu(group);
    // Six targets are required before the loop, whose check would pass on an empty menu.
    ASSERT_EQ(targets.count(), 6);
    // A target's value is its position as a quint64, 0 to 5, so reordering the menu would break
    // the match with the group's target numbers.
    for (qsizetype i = 0; i < targets.count(); ++i)
        EXPECT_EQ(targets.at(i).value, QVariant(quint64(i)));
    EXPECT_EQ(Menus::groupTypeMenu().shape(), (QStringList{"All", "Any", "None"}));
}

TEST_F(ConditionMenusTest, DatesOfferTheTemplateWithoutTheTestedAttributeThenASpecificDate)
{
    ComVantorel_FerloSimpleCriteriaController row(shippedSchema());
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("creationDate")));
    // The operator is chosen after the attribute whose type offers it; the date menu is then built
    // from the state both leave behind.
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("date before")));
    const platform::ui::MenuModel dates = Menus::dateMenu(row.valueContext(), row.valueState());
    EXPECT_EQ(dates.shape(), (QStringList{"Date Added", "Date Created", "Date Modified", "Date Last Opened",
                                          "Date Last Matched", "today", "-", "specific date"}));
    // The tested attribute keeps its place in the menu but cannot be chosen, so a creation date is
    // not compared with itself.
    EXPECT_FALSE(dates.at(*dates.indexOfValue(QStringLiteral("creationDate"))).enabled);
    // No date has been chosen yet, and the value is already dateAdded, the first entry of the
    // menu.
    EXPECT_EQ(Menus::dateValue(row.valueState()), "dateAdded");
}

} // namespace
