#include "RemoteFixture.h"
#include "RemoteOpenPanelBusObjects.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/net/URLObject.h"

#include <QDBusConnection>

namespace {

using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;
using remotetest::processEventsUntil;

// The helper on the session bus and a pane on a connection of its own, so
// that the two have different unique names.
class RemoteOpenPanelServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComVantorel_FerloServerData::registerClass();
        ASSERT_TRUE(helperBus_.isConnected());
        ASSERT_TRUE(helperBus_.registerObject(ComVantorel_FerloCommon::helperObjectPath, &helperEnd_,
                                              QDBusConnection::ExportAllSlots));
        connectPane();
    }

    void TearDown() override
    {
        helperBus_.unregisterObject(ComVantorel_FerloCommon::helperObjectPath);
        disconnectPane();
    }

    // The connection closes with its last reference.
    void disconnectPane()
    {
        paneBus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(paneName_);
    }

    void connectPane()
    {
        paneName_ = QStringLiteral("pane-%1").arg(++panes_);
        paneBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, paneName_);
        ASSERT_TRUE(paneBus_.isConnected());
        ASSERT_TRUE(paneBus_.registerObject(Interface::callbackPath, &pane_, QDBusConnection::ExportAllSlots));
    }

    void request(const QByteArray& server, const QStringList& completionURLs)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(helperBus_.baseService(), ComVantorel_FerloCommon::helperObjectPath,
                                                           QStringLiteral("com.vantorel.FerloHelper"), Interface::run);
        call << server << completionURLs;
        ASSERT_TRUE(paneBus_.send(call));
    }

    static QByteArray archived(const QUrl& url)
    {
        return platform::KeyedArchiver::archivedData(platform::Value(ComVantorel_FerloServerData::serverDataWithURL(url)));
    }

    QDBusConnection helperBus_ = QDBusConnection::sessionBus();
    FerloRemoteOpenPanelService service_{helperBus_};
    remotetest::HelperEnd helperEnd_{service_};
    remotetest::PaneCallback pane_;
    QString paneName_;
    QDBusConnection paneBus_{QString()};
    int panes_ = 0;
};

TEST_F(RemoteOpenPanelServiceTest, HostileArchivesAreAnsweredWithNoServerBeforeAnyWindowOpens)
{
    const QByteArray notAServer =
        platform::KeyedArchiver::archivedData(platform::Value(std::make_shared<platform::URLObject>(QUrl("ftp://h/"))));
    for (const QByteArray& archive : {QByteArray("not an archive"), QByteArray(Interface::maxServerArchiveBytes + 1, 'x'),
                                      notAServer}) {
        ASSERT_FALSE(archive.isEmpty());
        pane_.answers.clear();
        request(archive, {});
        ASSERT_TRUE(processEventsUntil([&] { return !pane_.answers.isEmpty(); }));
        EXPECT_EQ(pane_.answers, QList<QByteArray>({QByteArray()}));
        EXPECT_FALSE(service_.controller().isRunning());
    }
}

TEST_F(RemoteOpenPanelServiceTest, FillsTheFormFromTheRequestAndAnswersCancelOnTheCallersName)
{
    request(archived(QUrl(QStringLiteral("sftp://ana@files.example.org:2222/drop/"))),
            {QStringLiteral("ftp://bo@files.example.org/"), QStringLiteral("not a url")});
    ASSERT_TRUE(processEventsUntil([&] { return service_.controller().connectionSettingsController() != nullptr; }));
    FerloConnectionSettingsWindowController* form = service_.controller().connectionSettingsController();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->URL(), QUrl(QStringLiteral("sftp://ana@files.example.org:2222/drop/")));
    EXPECT_EQ(form->completionURLs(), QList<QUrl>({QUrl(QStringLiteral("ftp://bo@files.example.org/"))}));
    form->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !pane_.answers.isEmpty(); }));
    EXPECT_EQ(pane_.answers, QList<QByteArray>({QByteArray()}));

    // A chosen server travels as its archive.
    const auto chosen = ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp://ana@h/in/")));
    ASSERT_TRUE(FerloRemoteOpenPanelService::sendServerDataSelected(helperBus_, paneBus_.baseService(), chosen));
    ASSERT_TRUE(processEventsUntil([&] { return pane_.answers.size() == 2; }));
    const auto decoded = platform::KeyedUnarchiver::unarchivedObject(
        pane_.answers[1], {ComVantorel_FerloServerData::archivedClassName(), platform::URLObject::archivedClassName()});
    ASSERT_TRUE(decoded.as<ComVantorel_FerloServerData>());
    EXPECT_TRUE(decoded.as<ComVantorel_FerloServerData>()->isEqual(*chosen));
}

TEST_F(RemoteOpenPanelServiceTest, APaneThatLeavesTheBusClosesItsWindows)
{
    request(QByteArray(), {});
    ASSERT_TRUE(processEventsUntil([&] { return service_.controller().isRunning(); }));
    disconnectPane();
    ASSERT_TRUE(processEventsUntil([&] { return !service_.controller().isRunning(); }));
    EXPECT_TRUE(processEventsUntil([&] { return !service_.controller().connectionSettingsController(); }));
    EXPECT_TRUE(pane_.answers.isEmpty());
}

} // namespace
