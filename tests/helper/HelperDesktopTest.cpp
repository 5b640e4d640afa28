// The real helper, without a display, with its desktop parts: the notifier's
// server is published next to the scheduler's and a worker's one-way post
// reaches it.
#include "tests/helper/HelperProcess.h"

#include "model/engine/Helper.h"
#include "model/engine/Notifier.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include <QDBusMessage>

namespace {

using Common = ComVantorel_FerloCommon;

class HelperDesktopTest : public HelperProcessFixture {
protected:
    // Waits until the helper's desktop parts are up (the notifier serves).
    bool waitForDesktop()
    {
        return waitUntil([&] {
            const QDBusReply<bool> owned = connection.interface()->isServiceRegistered(Common::notifierServerName);
            return owned.isValid() && owned.value();
        });
    }

    void callHelper(const QString& method)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Common::schedulerServerName, Common::helperObjectPath,
                                                              Common::helperInterfaceName, method);
        ASSERT_TRUE(connection.send(message));
    }
};

TEST_F(HelperDesktopTest, WithoutADisplayTheHelperServesTheNotifierAndTakesPosts)
{
    deploy({});
    startHelper();
    ASSERT_TRUE(waitForDesktop());

    QDBusMessage growl = QDBusMessage::createMethodCall(Common::notifierServerName, Common::notifierObjectPath,
                                                        Common::notifierInterfaceName,
                                                        QStringLiteral("isGrowlInstalled"));
    const QDBusMessage answer = connection.call(growl, QDBus::Block, 10000);
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_FALSE(answer.arguments().value(0).toBool());

    // The private bus has no notification service, so the helper logs that
    // it could not show the post: proof that the post arrived.
    QDBusMessage post = QDBusMessage::createMethodCall(Common::notifierServerName, Common::notifierObjectPath,
                                                       Common::notifierInterfaceName,
                                                       ComVantorel_FerloNotifier::postNotification);
    post << QStringLiteral("Error") << QStringLiteral("Copy failed") << QStringLiteral("Disk full") << QString()
         << false << QString();
    ASSERT_TRUE(connection.send(post));
    EXPECT_TRUE(waitUntil([&] { return helperLog().contains(QStringLiteral("Could not show notification \"Copy failed\"")); }));
}

// The shipped bundle names no update feed: a user who asks for a check is
// told why none is made, and so is the log; a background check tells nobody.
TEST_F(HelperDesktopTest, ACheckForUpdatesWithoutAFeedSaysWhyNothingIsChecked)
{
    using Announcements = ComVantorel_FerloHelper::Announcements;
    deploy({});
    startHelper();
    ASSERT_TRUE(waitForDesktop());
    QObject listener;
    QList<QVariantMap> ends;
    platform::DBusNotificationRelay::listen(connection, Common::helperObjectPath, Announcements::interface,
                                            Announcements::interactiveUpdateCheckCompleted, &listener,
                                            [&ends](const QString&, const QVariantMap& userInfo) { ends << userInfo; });

    callHelper(QStringLiteral("checkForUpdatesInBackground"));
    callHelper(QStringLiteral("checkForUpdates"));
    ASSERT_TRUE(waitUntil([&] { return !ends.isEmpty(); }));
    ASSERT_EQ(ends.size(), 1) << "only the user's check is announced";
    EXPECT_TRUE(ends[0].value(Announcements::updateCheckFailureKey).toString().contains(QStringLiteral("package manager")))
        << ends[0].value(Announcements::updateCheckFailureKey).toString().toStdString();
    const QString logged = helperLog();
    EXPECT_TRUE(logged.contains(QStringLiteral("names no update feed (\"SUFeedURL\")"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("No update check for the user:"))) << logged.toStdString();
}

} // namespace
