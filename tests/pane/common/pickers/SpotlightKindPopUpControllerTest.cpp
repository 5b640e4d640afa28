/*
 * Tests the pop-up that offers kinds, where a fixed quick list has its own identifiers and other
 * kinds are stored as "ferlokind:" followed by their name. The rows made by the fixture share one
 * object list, so a kind picked in one row must turn up in the menu of the other. Their chooser
 * answers at once from a member of the fixture. The last test uses the real picker instead, with
 * its rows taken from a filled cache.
 */
#include "pane/common/pickers/SpotlightKindPopUpController.h"
#include "tests/support/TestSupport.h"

#include "pane/common/pickers/PickerTableView.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using Controller = ComVantorel_FerloSpotlightKindPopUpController;
using platform::Value;

// The rows of one sheet: kind pop-ups over the vocabulary's kinds, linked to
// the kinds used in any rule, with a picker that answers what the test queues.
class SpotlightKindPopUpControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<Controller> makeRow()
    {
        // The chooser reads pickerAnswer each time it is called, so a test can change the answer
        // after the row is made. It calls done directly, and the new value can be checked as soon
        // as chooseItem() returns. It also captures this, so a row must not outlive the fixture.
        auto row = std::make_unique<Controller>([this](auto done) { done(pickerAnswer); });
        row->setQuickListNames({"Image", "Movie"}, {"public.image", "public.movie"});
        row->setDefaultItemTitle(QStringLiteral("Image"));
        row->linkToObjectList(referenced);
        row->setAttached(true);
        return row;
    }

    std::shared_ptr<ComVantorel_FerloPopUpObjectList> referenced = [] {
        auto list = std::make_shared<ComVantorel_FerloPopUpObjectList>();
        list->items = {Value("ferlokind:Plain Text Document")};
        return list;
    }();
    // Without a value this stands for a picker closed without a choice.
    std::optional<QString> pickerAnswer;
};

TEST_F(SpotlightKindPopUpControllerTest, UsedKindsShowByNameBelowTheVocabulary)
{
    auto row = makeRow();
    row->setObjectValue(Value());
    EXPECT_EQ(row->objectValue(), Value("public.image")); // a new condition shows the first kind
    row->setObjectValue(Value("ferlokind:Plain Text Document"));
    EXPECT_EQ(row->menu().shape(), (QStringList{"Image", "Movie", "-", "Plain Text Document", "-", "Other\u2026"}));
    EXPECT_EQ(row->objectValue(), Value("ferlokind:Plain Text Document"));
    // The list began with a plain string; after the row has used it, the shared entry itself is a
    // dictionary.
    EXPECT_TRUE(referenced->items.first().isDictionary());
}

TEST_F(SpotlightKindPopUpControllerTest, KindPickedShowsInEveryKindPopUp)
{
    auto first = makeRow();
    auto second = makeRow();
    second->setObjectValue(Value("public.movie"));
    pickerAnswer = QStringLiteral("PDF document");
    // The picker's answer is the bare name "PDF document", and the controller adds the prefix
    // before storing it.
    first->chooseItem(first->menu().at(first->menu().shape().indexOf(QStringLiteral("Other\u2026"))).value);
    EXPECT_EQ(first->objectValue(), Value("ferlokind:PDF document"));
    // The second row never opened a picker; it gets the new kind through the shared list and keeps
    // "public.movie" as its own value.
    for (const Controller* row : {first.get(), second.get()})
        EXPECT_TRUE(row->menu().shape().contains(QStringLiteral("PDF document")));
    EXPECT_EQ(second->objectValue(), Value("public.movie"));
    // A picker closed without a choice keeps the kind.
    pickerAnswer.reset();
    first->chooseItem(first->menu().at(first->menu().shape().indexOf(QStringLiteral("Other\u2026"))).value);
    EXPECT_EQ(first->objectValue(), Value("ferlokind:PDF document"));
}

} // namespace

namespace {

// "Other…" opens the sheet's kind picker on the button; the kind picked
// there is stored with its prefix.
TEST(SpotlightKindPopUpPickerTest, OtherOpensTheKindPicker)
{
    auto cache = std::make_shared<ComVantorel_FerloSpotlightKindPicker::Cache>();
    cache->store(ComVantorel_FerloSpotlightKindPicker::cacheKey, {{"PDF document", "PDF document", {}, false}}, 900);
    // Declared before the window and the row, so it is destroyed after both; the row's chooser
    // refers to it and to the button.
    ComVantorel_FerloSpotlightKindPicker picker(cache);
    QWidget window;
    window.resize(500, 400);
    auto* button = new QWidget(&window);
    button->setGeometry(10, 10, 100, 24);
    window.show();
    Controller row(Controller::pickerChooser(picker, button));
    row.setAttached(true);
    row.chooseItem(row.menu().at(row.menu().shape().indexOf(QStringLiteral("Other\u2026"))).value);
    ASSERT_TRUE(picker.popover() && picker.popover()->isVisible());
    // Closing the picker with a row selected is what delivers the kind. The value may arrive only
    // after further events, hence the wait that follows.
    picker.panel()->table()->selectRow(0);
    picker.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.objectValue() == Value("ferlokind:PDF document"); }, ferlotest::generousWaitMs));
}

} // namespace
