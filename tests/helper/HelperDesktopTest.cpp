// The real helper, without a display, with its desktop parts: the notifier's
// server is published next to the scheduler's and a worker's one-way post
// reaches it.
#include "tests/helper/HelperProcess.h"

#include "model/engine/Notifier.h"

#include <QDBusMessage>

namespace {

using Common = ComVantorel_FerloCommon;

class HelperDesktopTest : public HelperProcessFixture {};

TEST_F(HelperDesktopTest, WithoutADisplayTheHelperServesTheNotifierAndTakesPosts)
{
    deploy({});
    startHelper();
    ASSERT_TRUE(waitUntil([&] {
        const QDBusReply<bool> owned = connection.interface()->isServiceRegistered(Common::notifierServerName);
        return owned.isValid() && owned.value();
    }));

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

} // namespace
