#include "platform/ui/DesktopMotionSource.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusVariant>
#include <QHash>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// The desktop's settings portal, answering from a table the way the real
// one does: values wrapped in one variant too many, unknown keys as errors.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QHash<QString, QVariant> values; // by "group key"

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        values.insert(group + QLatin1Char(' ') + key, value);
        emit SettingChanged(group, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        const auto found = values.constFind(group + QLatin1Char(' ') + key);
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

class DesktopMotionSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.isRunning()) << bus_.errorString().toStdString();
        portalSide_ = bus_.connect();
        ASSERT_TRUE(portalSide_.registerObject(DesktopMotionSource::path, &portal_,
                                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(portalSide_.registerService(DesktopMotionSource::service));
    }

    void startAndSettle(DesktopMotionSource& source)
    {
        source.start();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !source.isReading(); }));
    }

    ferlotest::PrivateBus bus_;
    QDBusConnection portalSide_{QString()};
    FakeSettingsPortal portal_;
    MotionSetting setting_;
};

TEST_F(DesktopMotionSourceTest, FollowsTheDesktopsAnimationSwitchAndItsChanges)
{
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

#include "DesktopMotionSourceTest.moc"
