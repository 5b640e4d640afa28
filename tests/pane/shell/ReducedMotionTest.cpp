#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/InfoTab.h"
#include "platform/ui/TabSwitcher.h"
#include "tests/support/FakeSettingsPortal.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <optional>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Info = ComVantorel_FerloInfoTab;

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString durationFactor = QStringLiteral("AnimationDurationFactor");

// The pane on a bus with the desktop's settings portal (when a test
// publishes it), so that what the desktop asks for reaches its windows.
class ReducedMotionTest : public PaneFixture {
protected:
    void publishPortal()
    {
        portalSide_ = bus_.connect();
        ASSERT_TRUE(portal_.publish(portalSide_));
    }

    bool reduced() { return pref_->motionSetting()->reduced(); }

    QDBusConnection portalSide_{QString()};
    ferlotest::FakeSettingsPortal portal_;
};

// Qt's general effects switched on for one test: the tab slide asks for
// them besides the motion setting, and the offscreen platform has them off.
class EffectsOn {
public:
    EffectsOn() : was_(QApplication::isEffectEnabled(Qt::UI_General))
    {
        QApplication::setEffectEnabled(Qt::UI_General, true);
    }
    ~EffectsOn() { QApplication::setEffectEnabled(Qt::UI_General, was_); }
    EffectsOn(const EffectsOn&) = delete;
    EffectsOn& operator=(const EffectsOn&) = delete;

private:
    bool was_;
};

// The pane's windows share one motion setting: the "ReduceMotion"
// preference stands where the desktop says nothing, and the desktop's
// setting, once its portal answers, wins over it and is followed as it
// changes.
TEST_F(ReducedMotionTest, ThePaneFollowsTheDesktopElseItsPreference)
{
    makePref().mainView();
    EXPECT_FALSE(reduced()) << "no portal, no preference";

    domain().setValue(Pref::reduceMotionKey, true);
    makePref().mainView();
    EXPECT_TRUE(reduced()) << "no portal, the preference asks for less";

    publishPortal();
    portal_.set(kde, durationFactor, 1.0);
    makePref().mainView();
    EXPECT_TRUE(processUntil([&] { return !reduced(); })) << "the desktop animates, whatever the preference";

    domain().setValue(Pref::reduceMotionKey, platform::Value());
    portal_.values.clear();
    portal_.set(gnome, animations, false);
    makePref().mainView();
    EXPECT_TRUE(processUntil([&] { return reduced(); })) << "the desktop asks for less";
    portal_.change(gnome, animations, true);
    EXPECT_TRUE(processUntil([&] { return !reduced(); })) << "and changes its mind";
}

// With reduced motion the Info tab's icon plays no puffs and the tabs
// switch without sliding; once the desktop allows motion again, they slide.
TEST_F(ReducedMotionTest, WithLessMotionTheTabsDoNotSlideAndTheIconPlaysNoPuffs)
{
    const EffectsOn effects;
    publishPortal();
    portal_.set(gnome, animations, false);
    Pref& pref = makePref();
    pref.mainView()->resize(700, 500);
    pref.mainView()->show();
    ASSERT_TRUE(processUntil([&] { return reduced(); }));
    auto* switcher = pref.tabView()->findChild<ComVantorel_FerloTabSwitcher*>();
    ASSERT_TRUE(switcher);

    ASSERT_TRUE(pref.selectTabWithIdentifier(Pref::infoTabIdentifier));
    EXPECT_FALSE(switcher->currentAnimation());
    Info& info = *pref.infoTab();
    int puffs = 0;
    QObject::connect(&info, &Info::eggPoofShown, [&puffs] { ++puffs; });
    info.iconButton()->click();
    while (info.isEggRunning())
        info.eggTimerFired();
    EXPECT_EQ(puffs, 0);
    EXPECT_TRUE(info.window()->findChildren<QWidget*>(QStringLiteral("FerloPoof")).isEmpty());

    portal_.change(gnome, animations, true);
    ASSERT_TRUE(processUntil([&] { return !reduced(); }));
    ASSERT_TRUE(pref.selectTabWithIdentifier(Pref::trashTabIdentifier));
    EXPECT_TRUE(switcher->currentAnimation());
}

} // namespace
} // namespace panetest
