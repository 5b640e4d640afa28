/*
 * Checks the menu that a pop-up controller builds from its quick list, object list and extra
 * items, and which item stays selected as values are set and items chosen. The tests read the menu
 * through shape(), a list of titles with "-" for a separator, and act as the user by passing an
 * item's tag to chooseItem(). No button is needed, since setAttached(true) is called directly. The
 * last test links two controllers to one list to see how a change in one reaches the other.
 */
#include "pane/common/pickers/PopUpController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using Controller = ComVantorel_FerloPopUpController;
using platform::Value;

QList<Value> strings(const QStringList& texts)
{
    QList<Value> values;
    for (const QString& text : texts)
        values.append(Value(text));
    return values;
}

// A controller over plain strings whose titles are the strings themselves.
struct Configured {
    QStringList quick;
    QStringList objects;
    // When true, the quick list's section stands above the objects; otherwise it stands below
    // them.
    bool quickFirst = false;
    QStringList extras;
};

// The tag the user chooses when picking the item titled `title`.
QVariant tagOf(const Controller& controller, const QString& title)
{
    // With equal titles the first one is found. A title that is not in the menu gives an invalid
    // QVariant, so a misspelt title shows up as a failed expectation later and not here.
    const qsizetype index = controller.menu().shape().indexOf(title);
    return index < 0 ? QVariant() : controller.menu().at(index).value;
}

// Attaches the controller last, when its lists and extra items are already in place. The extra
// items get an empty action and are enabled, so they serve only to check the menu's layout.
void configure(Controller& controller, const Configured& setup)
{
    controller.setShowQuickListFirst(setup.quickFirst);
    QList<Controller::ExtraItem> extras;
    for (const QString& title : setup.extras)
        extras.append({title, {}, true});
    controller.setExtraItems(extras);
    controller.setQuickList(strings(setup.quick));
    controller.setObjectList(strings(setup.objects));
    controller.setAttached(true);
}

struct ShapeCase {
    const char* name;
    Configured setup;
    QStringList shape;
};

// GoogleTest finds this function by argument type and prints the case's name in failure messages;
// without it the struct would appear as raw bytes.
void PrintTo(const ShapeCase& shapeCase, std::ostream* out)
{
    *out << shapeCase.name;
}

class MenuShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MenuShapeTest, MenuHasItsSectionsInOrder)
{
    Controller controller;
    configure(controller, GetParam().setup);
    // Selects the first object, or the first quick item if there are no objects, so that the "No
    // item selected" entry stays out of the menu. If both lists are empty, value(0) yields only an
    // empty string, and the null value set next brings that entry in.
    controller.setObjectValue(Value(GetParam().setup.objects.value(0, GetParam().setup.quick.value(0))));
    if (GetParam().setup.objects.isEmpty() && GetParam().setup.quick.isEmpty())
        controller.setObjectValue(Value());
    EXPECT_EQ(controller.menu().shape(), GetParam().shape);
}

// Two cases cover duplicates. "Zeta" given twice in the quick list appears once, at its first
// place, and "a" given in both lists appears only in the quick list's section, which leaves "b"
// alone among the objects.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MenuShapeTest,
    ::testing::Values(
        ShapeCase{"EmptyListsLeaveChooserUnderNoneItem", {}, {"No item selected", "-", "Other\u2026"}},
        ShapeCase{"ExtrasFollowSeparator", {{}, {}, false, {"Edit\u2026"}}, {"No item selected", "-", "Edit\u2026", "Other\u2026"}},
        ShapeCase{"ObjectsSortedBeforeQuickList", {{"Trash", "Parent"}, {"b", "a"}, false, {}},
                  {"a", "b", "-", "Trash", "Parent", "-", "Other\u2026"}},
        ShapeCase{"QuickListFirstKeepsItsOrder", {{"Zeta", "Alpha", "Zeta"}, {"m"}, true, {}},
                  {"Zeta", "Alpha", "-", "m", "-", "Other\u2026"}},
        ShapeCase{"QuickObjectsLeaveObjectList", {{"a"}, {"a", "b"}, false, {}}, {"b", "-", "a", "-", "Other\u2026"}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Folders named alike are told apart by their context; a lone title stays bare.
TEST(PopUpControllerTest, EqualTitlesCarryTheirContext)
{
    Controller controller;
    // The title is the part after the last slash and the context the part before the first:
    // "Users/Documents" has the title "Documents" and the context "Users". Two objects share that
    // title, so both get their context added, while "Music" occurs once and stays as it is.
    controller.setTitleAccessor([](const Value& object) { return object.toString().section(QLatin1Char('/'), -1); });
    controller.setContextAccessor([](const Value& object) { return object.toString().section(QLatin1Char('/'), 0, 0); });
    controller.setObjectList(strings({"Users/Documents", "Work/Documents", "Work/Music"}));
    controller.setAttached(true);
    controller.setObjectValue(Value("Work/Music"));
    EXPECT_EQ(controller.menu().shape(), (QStringList{"Documents \u2014 Users", "Documents \u2014 Work", "Music", "-",
                                                      "Other\u2026"}));
}

TEST(PopUpControllerTest, NoneItemGoesWhenAnItemIsChosen)
{
    Controller controller;
    configure(controller, {{}, {"a", "b"}, false, {}});
    // The spy is in place before the null value is set, so the final count of 1 also shows that
    // setObjectValue() does not emit valueChosen; only the choice of "b" does.
    QSignalSpy chosen(&controller, &Controller::valueChosen);
    controller.setObjectValue(Value());
    ASSERT_TRUE(controller.isNoneItemShown());
    EXPECT_FALSE(controller.menu().at(0).enabled);
    // The entry for no item is a disabled first item, yet its tag is the selected one, so the
    // button has something to show.
    EXPECT_EQ(controller.menu().at(0).value, controller.selectedTag());
    controller.chooseItem(tagOf(controller, QStringLiteral("b")));
    EXPECT_FALSE(controller.isNoneItemShown());
    EXPECT_EQ(controller.menu().shape(), (QStringList{"a", "b", "-", "Other\u2026"}));
    EXPECT_EQ(controller.objectValue(), Value("b"));
    EXPECT_EQ(chosen.count(), 1);
}

TEST(PopUpControllerTest, NullValueSelectsTheDefaultItem)
{
    Controller controller;
    // The default title names an entry of the quick list as well. A null value therefore resolves
    // to that entry, and objectValue() returns it instead of null.
    controller.setDefaultItemTitle(QStringLiteral("Default Application"));
    configure(controller, {{"Default Application"}, {"Editor"}, true, {}});
    controller.setObjectValue(Value());
    EXPECT_FALSE(controller.isNoneItemShown());
    EXPECT_EQ(controller.objectValue(), Value("Default Application"));
}

// After a cancelled chooser the current item is selected again, and a
// command's item never stays selected.
TEST(PopUpControllerTest, ChooserAndCommandsLeaveTheValueSelected)
{
    Controller controller;
    int commands = 0;
    configure(controller, {{}, {"a", "b"}, false, {}});
    // configure() has already attached the controller and set an empty list of extra items. This
    // replaces that list, and loadPopUp() runs before any tag is looked up in the menu.
    controller.setExtraItems({{QStringLiteral("Edit\u2026"), [&commands] { ++commands; }, true}});
    controller.loadPopUp();
    controller.setObjectValue(Value("b"));
    const QVariant selected = controller.selectedTag();
    // The tag is looked up anew for each title. Both choices must leave tag and value alone, and
    // the count checked after the loop shows that the command ran once, for "Edit…" and not for
    // "Other…".
    for (const char* title : {"Edit\u2026", "Other\u2026"}) {
        controller.chooseItem(tagOf(controller, QString::fromUtf8(title)));
        EXPECT_EQ(controller.selectedTag(), selected) << title;
        EXPECT_EQ(controller.objectValue(), Value("b")) << title;
    }
    EXPECT_EQ(commands, 1);
}

// An unlisted value on one row joins the shared list; the other row shows it
// without changing its own choice, and the first builds its menu once.
TEST(PopUpControllerTest, UnlistedValueJoinsTheSharedListOfEveryRow)
{
    auto shared = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    shared->items = strings({"a"});
    Controller first;
    Controller second;
    first.linkToObjectList(shared);
    second.linkToObjectList(shared);
    first.setAttached(true);
    second.setAttached(true);
    second.setObjectValue(Value("a"));
    // Created after both rows are linked and attached, so only announcements caused by the new
    // value are counted. Adding "c" must be announced exactly once, however many rows share the
    // list.
    QSignalSpy announced(shared.get(), &ComVantorel_FerloPopUpObjectList::changed);
    first.setObjectValue(Value("c"));
    EXPECT_EQ(second.menu().shape(), (QStringList{"a", "c", "-", "Other\u2026"}));
    EXPECT_EQ(second.objectValue(), Value("a"));
    EXPECT_EQ(first.objectValue(), Value("c"));
    EXPECT_EQ(announced.count(), 1);
}

} // namespace
