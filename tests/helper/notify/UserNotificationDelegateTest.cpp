#include "FakeNotificationServer.h"
#include "tests/support/TestSupport.h"

#include "helper/notify/FerloUserNotificationDelegate.h"
#include "model/engine/Notifier.h"
#include "model/files/Common.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/pemmet/SystemInfoFixture.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <optional>

namespace {

using Common = ComVantorel_FerloCommon;
using Notifier = FerloUserNotificationDelegate;

bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(ferlotest::generousWaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A notifier and a notification service on a private bus, in a home of the test's own.
class NotifierTest : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_helper_notify");
        SystemInfoFixture::SetUp();
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        server.emplace(bus.connect());
        ASSERT_TRUE(server->isServing());
        fileManager.emplace(bus.connect());
        notifier.emplace(bus.connect());
    }

    // Posts and waits until the service answered (or the post was dropped).
    void post(const QString& name, const QString& title, const QString& target = QString(), bool sticky = false,
              const QString& sound = QString())
    {
        notifier->postNotification(name, title, QStringLiteral("Details of ") + title, target, sticky, sound);
        // A marker post that is always shown: once this very marker arrived,
        // the post before it was handled (counting arrivals would also count
        // that post itself when it comes late).
        const QString marker = QStringLiteral("marker %1").arg(markers_++);
        notifier->postNotification(Notifier::customMessageCategory, marker, QString());
        ASSERT_TRUE(waitUntil([&] { return shownTitled(marker) != nullptr; }));
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (const auto& shown : server->shown)
            if (!shown.summary.startsWith(QLatin1String("marker")))
                titles.append(shown.summary);
        return titles;
    }

    const FakeNotificationServer::Shown* shownTitled(const QString& title) const
    {
        for (const auto& shown : server->shown)
            if (shown.summary == title)
                return &shown;
        return nullptr;
    }

    ferlotest::PrivateBus bus;
    std::optional<FakeNotificationServer> server;
    std::optional<FakeFileManager> fileManager;
    std::optional<Notifier> notifier;

private:
    int markers_ = 0;
};

TEST_F(NotifierTest, ShowsPostsWithTheirTimeoutSoundAndClickAction)
{
    post(QStringLiteral("Error"), QStringLiteral("Failed"), QStringLiteral("/tmp/a file.txt"), true,
         QStringLiteral("Glass"));
    post(QStringLiteral("Error"), QStringLiteral("Passing"));

    const auto* sticky = shownTitled(QStringLiteral("Failed"));
    ASSERT_NE(sticky, nullptr);
    EXPECT_EQ(sticky->body, QStringLiteral("Details of Failed"));
    EXPECT_EQ(sticky->timeout, 0);
    EXPECT_EQ(sticky->hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("Glass"));
    EXPECT_EQ(sticky->actions.value(0), QStringLiteral("default"));

    const auto* passing = shownTitled(QStringLiteral("Passing"));
    ASSERT_NE(passing, nullptr);
    EXPECT_EQ(passing->timeout, -1);
    EXPECT_FALSE(passing->hints.contains(QStringLiteral("sound-name")));
    EXPECT_TRUE(passing->actions.isEmpty());
    EXPECT_FALSE(notifier->isGrowlInstalled());
}

TEST_F(NotifierTest, CategoriesOfThePaneFilterPosts)
{
    struct Case {
        std::optional<QStringList> categories;
        QStringList shown;
    };
    const QStringList everyKind{QStringLiteral("Error"), QStringLiteral("File Event"), QStringLiteral("Trash Event")};
    const QList<Case> cases{
        {std::nullopt, everyKind},
        {QStringList{QStringLiteral("Error")}, {QStringLiteral("Error")}},
        {QStringList{QStringLiteral("File Event"), QStringLiteral("Trash Event")},
         {QStringLiteral("File Event"), QStringLiteral("Trash Event")}},
        {QStringList{}, {}},
    };
    for (const Case& testCase : cases) {
        if (testCase.categories) {
            platform::Array names;
            for (const QString& name : *testCase.categories)
                names.append(platform::Value(name));
            ASSERT_TRUE(Common::preferences()->setValue(Notifier::notificationCategoriesKey, names));
        } else {
            Common::preferences()->removeValue(Notifier::notificationCategoriesKey);
        }
        server->shown.clear();
        notifier->clearActiveNotifications();
        for (const QString& kind : everyKind)
            post(kind, kind);
        EXPECT_EQ(shownTitles(), testCase.shown) << testCase.shown.join(QLatin1Char(',')).toStdString();
    }
    // "Custom Message" shows whatever was chosen (the markers of every case above).
    EXPECT_FALSE(server->shown.isEmpty());
}

TEST_F(NotifierTest, RepeatsAreDroppedUntilTheNotificationIsClosed)
{
    post(QStringLiteral("Error"), QStringLiteral("Same"), QStringLiteral("/tmp/x"));
    post(QStringLiteral("Error"), QStringLiteral("Same"), QStringLiteral("/tmp/x"));
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Same")});
    // Another target is another notification.
    post(QStringLiteral("Error"), QStringLiteral("Same"), QStringLiteral("/tmp/y"));
    EXPECT_EQ(shownTitles().size(), 2);

    // Dismissed by the user (reason 2): the next post shows again at once.
    const uint identifier = shownTitled(QStringLiteral("Same"))->identifier;
    const qsizetype active = notifier->activeNotifications().size();
    server->emitClosed(identifier, 2);
    ASSERT_TRUE(waitUntil([&] { return notifier->activeNotifications().size() < active; }));
    post(QStringLiteral("Error"), QStringLiteral("Same"), QStringLiteral("/tmp/x"));
    EXPECT_EQ(shownTitles().size(), 3);
}

TEST_F(NotifierTest, ClickRevealsTheTargetAndAllowsTheSameNotificationAgain)
{
    const QString target = work + QStringLiteral("/Report 1.pdf");
    post(QStringLiteral("File Event"), QStringLiteral("Moved"), target);
    const uint identifier = shownTitled(QStringLiteral("Moved"))->identifier;
    server->emitClicked(identifier);
    ASSERT_TRUE(waitUntil([&] { return !fileManager->shownItems.isEmpty(); }));
    EXPECT_EQ(fileManager->shownItems, QStringList{QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)});
    ASSERT_TRUE(waitUntil([&] { return server->closedByCaller.contains(identifier); }));

    post(QStringLiteral("File Event"), QStringLiteral("Moved"), target);
    EXPECT_EQ(shownTitles().size(), 2);
    // A click on a notification of someone else reveals nothing.
    server->emitClicked(9999);
    post(QStringLiteral("Error"), QStringLiteral("Flush"));
    EXPECT_EQ(fileManager->shownItems.size(), 1);
}

TEST_F(NotifierTest, TheWorkersOneWayPostReachesTheServer)
{
    ASSERT_TRUE(notifier->publish());
    // A second notifier finds the name taken.
    Notifier second(bus.connect());
    EXPECT_FALSE(second.publish());

    QDBusConnection worker = bus.connect();
    QDBusMessage call = QDBusMessage::createMethodCall(Common::notifierServerName, Common::notifierObjectPath,
                                                       Common::notifierInterfaceName,
                                                       QStringLiteral("postNotification"));
    call << QStringLiteral("Error") << QStringLiteral("From the worker") << QStringLiteral("It failed")
         << QString() << false << QString();
    call.setAutoStartService(false);
    ASSERT_TRUE(worker.send(call));
    ASSERT_TRUE(waitUntil([&] { return shownTitled(QStringLiteral("From the worker")) != nullptr; }));

    // What the server exports is the shared definition.
    // Asked without blocking: the server answers from this thread's event loop.
    QDBusPendingCall introspection = worker.asyncCall(QDBusMessage::createMethodCall(
        Common::notifierServerName, Common::notifierObjectPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect")));
    ASSERT_TRUE(waitUntil([&] { return introspection.isFinished(); }));
    static const QRegularExpression method(QStringLiteral("<method name=\"(\\w+)\">"));
    const auto methods = [](const QString& xml) {
        QStringList names;
        for (auto match = method.globalMatch(xml); match.hasNext();)
            names.append(match.next().captured(1));
        names.sort();
        return names;
    };
    const QString exported = introspection.reply().arguments().value(0).toString();
    const QString notifierInterface = exported.mid(exported.indexOf(Common::notifierInterfaceName));
    EXPECT_EQ(methods(notifierInterface.left(notifierInterface.indexOf(QStringLiteral("</interface>")))),
              methods(QString::fromUtf8(ComVantorel_FerloNotifier::introspection())));
}

TEST_F(NotifierTest, AMissingServiceLeavesNoSuppressedPost)
{
    ferlotest::PrivateBus empty;
    Notifier lonely(empty.connect());
    lonely.postNotification(QStringLiteral("Error"), QStringLiteral("Lost"), QString());
    EXPECT_EQ(lonely.activeNotifications().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return lonely.activeNotifications().isEmpty(); }));
}

} // namespace
