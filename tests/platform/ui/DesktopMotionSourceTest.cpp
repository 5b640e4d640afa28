/*
 * Checks how the desktop's animation settings, read over D-Bus, reach a MotionSetting. The fixture
 * publishes a fake portal on a private bus, and each source under test joins that bus through a
 * connection of its own. A test fills in the portal's values, starts the source, waits for the
 * first read to end and then looks at the shared setting. The last test needs no bus and calls the
 * mapping from key and value directly.
 */
#include "platform/ui/DesktopMotionSource.h"

#include "tests/support/FakeSettingsPortal.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

class DesktopMotionSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.isRunning()) << bus_.errorString().toStdString();
        portalSide_ = bus_.connect();
        ASSERT_TRUE(portal_.publish(portalSide_));
    }

    void startAndSettle(DesktopMotionSource& source)
    {
        // start() may return while the read is still under way, so the setting is looked at only
        // once isReading() is false.
        source.start();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !source.isReading(); }));
    }

    ferlotest::PrivateBus bus_;
    // QDBusConnection has no default constructor, so the member begins with a placeholder until
    // SetUp() assigns the real connection.
    QDBusConnection portalSide_{QString()};
    ferlotest::FakeSettingsPortal portal_;
    MotionSetting setting_;
};

TEST_F(DesktopMotionSourceTest, FollowsTheDesktopsAnimationSwitchAndItsChanges)
{
    // The fake finds a value by group, a space and key. It must be there before the source starts,
    // or the first read would miss it. Animations switched off mean reduced motion switched on.
    portal_.values.insert(gnome + QStringLiteral(" ") + animations, false);
    DesktopMotionSource source(bus_.connect(), &setting_);
    startAndSettle(source);
    EXPECT_TRUE(setting_.reduced());
    portal_.change(gnome, animations, true);
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return !setting_.reduced(); }));
    portal_.change(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.0);
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return setting_.reduced(); }));
}

TEST_F(DesktopMotionSourceTest, ThePreferenceStandsWhereTheDesktopSaysNothing)
{
    setting_.setReduced(true);
    DesktopMotionSource source(bus_.connect(), &setting_);
    startAndSettle(source);
    EXPECT_TRUE(setting_.reduced());
    // With the service gone, the second source has nobody to ask. Its read must still come to an
    // end, and the preference set above must survive.
    portalSide_.unregisterService(DesktopMotionSource::service);
    DesktopMotionSource withoutPortal(bus_.connect(), &setting_);
    startAndSettle(withoutPortal);
    EXPECT_TRUE(setting_.reduced());
}

TEST(DesktopMotionSourceValues, TellWhatAsksForLessMotion)
{
    struct Case {
        QString group;
        QString key;
        QVariant value;
        std::optional<bool> reduced;
    };
    const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
    const QString factor = QStringLiteral("AnimationDurationFactor");
    // An empty result means the key says nothing about motion. A factor of 0.5 still animates, so
    // only 0.0 reduces. The last case pairs one desktop's group with the other's key, so both have
    // to match.
    const Case cases[] = {
        {gnome, animations, false, true},
        {gnome, animations, true, false},
        {kde, factor, 0.0, true},
        {kde, factor, 0.5, false},
        {gnome, QStringLiteral("font-name"), QStringLiteral("Cantarell 11"), std::nullopt},
        {kde, animations, false, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DesktopMotionSource::reducedFor(test.group, test.key, test.value), test.reduced)
            << test.group.toStdString() << " " << test.key.toStdString();
}

} // namespace
} // namespace platform::ui
