/*
 * Drives the pane's notification sheet from the button on the Info tab to confirm or cancel, then
 * checks which preferences were stored. Where a test needs a notifier or stored values, it sets
 * them up before opening the sheet, because the sheet takes its state from both. What a confirmed
 * sheet stored is read back from the file through a second domain object. A test that opens the
 * sheet again first lets events run until the pane has dropped the earlier controller.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/NotificationOptionsController.h"
#include "tests/pane/shell/FakeNotifier.h"

#include <QFileInfo>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Sheet = ComVantorel_FerloNotificationOptionsController;

class NotificationOptionsTest : public PaneFixture {
protected:
    // Opens the sheet through the Info tab's button and waits for the notifier's answer.
    Sheet& openSheet()
    {
        // Made on first use and kept, so a second call in one test opens a new sheet over the same
        // pane and the same preferences.
        Pref& pref = pref_ ? *pref_ : makePref();
        pref.mainView()->show();
        pref.infoTab()->notificationsButton()->click();
        Sheet* sheet = pref.notificationOptionsController();
        EXPECT_TRUE(sheet);
        EXPECT_TRUE(sheet->sheet()->isVisible());
        EXPECT_EQ(sheet->sheet()->windowModality(), Qt::WindowModal);
        // The answer comes over the bus, so events have to run before the controls can be checked.
        // With no notifier published the wait must end too.
        EXPECT_TRUE(processUntil([&] { return !sheet->isAskingNotifier(); }));
        return *sheet;
    }

    void publishNotifier(bool growlInstalled)
    {
        // Call this before openSheet(), which asks the question. A failed assertion here leaves
        // only this helper; the calling test goes on.
        notifier_ = std::make_unique<FakeNotifier>(growlInstalled);
        ASSERT_TRUE(notifier_->publish(bus_.connect()));
    }

    // The domain as another program reads it from the file.
    platform::Value storedOnDisk(const QString& key) const
    {
        // A separate object on the same folder, so a value that never reached the file is not
        // found.
        platform::PreferenceDomain other(ComVantorel_FerloCommon::preferencesDomainName,
                                         QFileInfo(domain().filePath()).absolutePath());
        return other.value(key);
    }

    // The order is error, file event, trash event, and the expected lists below follow it.
    static QList<bool> ticks(const Sheet& sheet)
    {
        return {sheet.errorCheckbox()->isChecked(), sheet.fileEventCheckbox()->isChecked(),
                sheet.trashEventCheckbox()->isChecked()};
    }

    // TearDown() does not touch it, so it outlives the pane but goes before the base class's bus.
    std::unique_ptr<FakeNotifier> notifier_;
};

TEST_F(NotificationOptionsTest, WithoutGrowlNoCategoryTickedStoresAnEmptyArrayAndTheDesktop)
{
    // No helper at all: no answer counts as "not installed".
    Sheet& sheet = openSheet();
    EXPECT_FALSE(sheet.destinationPopUp()->isVisible());
    EXPECT_FALSE(sheet.destinationLabel()->isVisible());
    // Absent key: every kind.
    EXPECT_EQ(ticks(sheet), (QList<bool>{true, true, true}));
    EXPECT_TRUE(sheet.errorCheckbox()->isEnabled());
    // All three start ticked, so one click each clears them.
    for (QCheckBox* box : {sheet.errorCheckbox(), sheet.fileEventCheckbox(), sheet.trashEventCheckbox()})
        box->click();
    sheet.confirm();

    EXPECT_EQ(storedOnDisk(Sheet::ignoreGrowlKey), platform::Value(1));
    const platform::Value categories = storedOnDisk(Sheet::notificationCategoriesKey);
    // An absent key ticks every box and an empty array none, so the type is checked as well as the
    // count.
    ASSERT_TRUE(categories.isArray());
    EXPECT_EQ(categories.toArray().count(), 0);
    // The pane drops the controller once the sheet has ended.
    ASSERT_TRUE(processUntil([&] { return !pref_->notificationOptionsController(); }));

    // Opened again, the empty list is no kind at all, not every kind.
    Sheet& again = openSheet();
    EXPECT_EQ(ticks(again), (QList<bool>{false, false, false}));
}

TEST_F(NotificationOptionsTest, TickedKindsAreWrittenInTheirOwnOrderAndCancelChangesNothing)
{
    // This notifier does answer, but says that Growl is not installed; the sheet then looks as it
    // does with no notifier.
    publishNotifier(false);
    domain().setValue(Sheet::notificationCategoriesKey,
                      platform::Array{QStringLiteral("Trash Event"), QStringLiteral("Unknown")});
    Sheet& sheet = openSheet();
    EXPECT_EQ(notifier_->questions, 1);
    EXPECT_FALSE(sheet.destinationPopUp()->isVisible());
    EXPECT_EQ(ticks(sheet), (QList<bool>{false, false, true}));
    sheet.errorCheckbox()->click();
    sheet.cancel();
    EXPECT_FALSE(domain().contains(Sheet::ignoreGrowlKey));
    // Both seeded entries, "Unknown" included, are still there after the cancel.
    EXPECT_EQ(domain().arrayValue(Sheet::notificationCategoriesKey).count(), 2);
    ASSERT_TRUE(processUntil([&] { return !pref_->notificationOptionsController(); }));

    Sheet& second = openSheet();
    EXPECT_EQ(ticks(second), (QList<bool>{false, false, true}));
    // "Error" is ticked after "Trash Event" but stored before it: the list follows the kinds' own
    // order, not the clicks. "Unknown" has no box and drops out on confirm.
    second.errorCheckbox()->click();
    second.confirm();
    EXPECT_EQ(storedOnDisk(Sheet::notificationCategoriesKey),
              platform::Value(platform::Array{QStringLiteral("Error"), QStringLiteral("Trash Event")}));
}

TEST_F(NotificationOptionsTest, AValueThatIsNoListLeavesTheBoxesAsTheyAre)
{
    // The string even names a real kind, yet it ticks nothing. An absent key, by contrast, ticks
    // all three.
    domain().setValue(Sheet::notificationCategoriesKey, QStringLiteral("Error"));
    Sheet& sheet = openSheet();
    // The boxes as the sheet was made: none ticked.
    EXPECT_EQ(ticks(sheet), (QList<bool>{false, false, false}));
}

TEST_F(NotificationOptionsTest, WithGrowlThePopUpShowsTheStoredChoice)
{
    publishNotifier(true);
    struct Case {
        std::optional<platform::Value> ignoreGrowl;
        int tag;
    };
    // Absent and 1 choose the desktop, 0 chooses Growl, and a string such as "yes" counts like 0.
    const Case cases[] = {
        {std::nullopt, Sheet::notificationCenterTag},
        {platform::Value(1), Sheet::notificationCenterTag},
        {platform::Value(0), Sheet::growlTag},
        {platform::Value(QStringLiteral("yes")), Sheet::growlTag},
    };
    for (const Case& testCase : cases) {
        // Each round ends with confirm(), which writes the key, so the next one has to set its own
        // start.
        if (testCase.ignoreGrowl)
            domain().setValue(Sheet::ignoreGrowlKey, *testCase.ignoreGrowl);
        else
            domain().removeValue(Sheet::ignoreGrowlKey);
        Sheet& sheet = openSheet();
        EXPECT_TRUE(sheet.destinationPopUp()->isVisible());
        EXPECT_TRUE(sheet.destinationLabel()->isVisible());
        EXPECT_EQ(sheet.destinationPopUp()->currentData().toInt(), testCase.tag);
        // The kinds apply to the desktop's notifications only.
        EXPECT_EQ(sheet.fileEventCheckbox()->isEnabled(), testCase.tag == Sheet::notificationCenterTag);
        sheet.confirm();
        // Confirming an untouched sheet still writes a plain number: the absent key becomes 1 and
        // "yes" becomes 0.
        EXPECT_EQ(storedOnDisk(Sheet::ignoreGrowlKey),
                  platform::Value(testCase.tag == Sheet::notificationCenterTag ? 1 : 0));
        ASSERT_TRUE(processUntil([&] { return !pref_->notificationOptionsController(); }));
    }
}

} // namespace
} // namespace panetest
