/*
 * Tests the server pop-up against a fake helper on the session bus. Choosing the edit or the add
 * item asks the helper for its panel, and the controller then waits until an answer arrives or the
 * helper turns out to be gone. The fixture gives the pane a connection of its own, apart from the
 * helper's, so requests and answers really cross the bus. A running session bus is therefore
 * needed, and SetUp() stops with a failed assertion if the pane cannot connect.
 */
#include "pane/common/pickers/RemoteURLPopUpController.h"
#include "tests/support/TestSupport.h"
#include "tests/pane/common/pickers/fakes/ServerPanelHelper.h"

#include "model/files/Common.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTest>

namespace {

using Controller = ComVantorel_FerloRemoteURLPopUpController;
using platform::Value;

std::shared_ptr<ComVantorel_FerloServerData> server(const char* url)
{
    return ComVantorel_FerloServerData::serverDataWithURL(QUrl(QString::fromUtf8(url)));
}

using FakeHelper = fakes::ServerPanelHelper;
using fakes::answer;
using fakes::archived;

struct WaitCase {
    const char* name;
    FakeHelper::Mode mode;
    // When false, the helper never joins the bus and the mode has no effect.
    bool helperPresent;
    const char* expectedHost; // the value after the wait
    bool listed;              // the helper's server joined the list
};

void PrintTo(const WaitCase& waitCase, std::ostream* out)
{
    *out << waitCase.name;
}

// A pane on its own connection with a server pop-up showing "old.example",
// and a fake helper under a service name of this test's own.
class RemoteURLPopUpControllerTest : public ::testing::TestWithParam<WaitCase> {
protected:
    void SetUp() override
    {
        ComVantorel_FerloServerData::registerClass();
        pane = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("pane"));
        ASSERT_TRUE(pane.isConnected());
        // The process id keeps the service names of test processes running side by side apart.
        service = QStringLiteral("com.vantorel.FerloScheduler.Test%1").arg(QCoreApplication::applicationPid());
        // The proxy is made when the controller calls this function, not here. The lambda reads
        // service and pane through this, so the fixture must outlive the controller.
        controller = std::make_unique<Controller>([this]() -> std::optional<platform::DBusProxy> {
            return platform::DBusProxy(service, ComVantorel_FerloCommon::helperObjectPath,
                                       ComVantorel_FerloCommon::helperInterfaceName, pane, 2000);
        });
        controller->setWindow(&window);
        window.resize(300, 200);
        window.show();
        controller->setObjectList({Value(old)});
        controller->setAttached(true);
        controller->setObjectValue(Value(old));
    }
    void TearDown() override
    {
        // The controller goes first, while the connection it was set up with still exists. The
        // pane's handle is then replaced by an unconnected one, because Qt closes a named
        // connection only when no QDBusConnection object refers to it any more.
        controller.reset();
        helper.leave();
        pane = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("pane"));
    }
    QVariant tagOf(const QString& title) const
    {
        const qsizetype index = controller->menu().shape().indexOf(title);
        return index < 0 ? QVariant() : controller->menu().at(index).value;
    }

    // QDBusConnection has no default constructor; an empty name gives an unconnected placeholder
    // until SetUp() assigns the real one.
    QDBusConnection pane{QString()};
    QString service;
    QWidget window;
    FakeHelper helper;
    std::shared_ptr<ComVantorel_FerloServerData> old = server("sftp://ana@old.example/in/");
    std::unique_ptr<Controller> controller;
};

TEST_P(RemoteURLPopUpControllerTest, TheWaitEndsOnceWithTheHelpersAnswer)
{
    helper.mode = GetParam().mode;
    helper.chosen = server("sftp://ana@new.example/up/");
    if (GetParam().helperPresent)
        helper.join(service);
    controller->chooseItem(tagOf(Controller::editItemTitle()));
    if (GetParam().helperPresent) {
        // The controller is still waiting when chooseItem() returns, so the call does not block
        // until the helper answers. In the meantime a window-modal blocker covers the pane.
        ASSERT_TRUE(controller->isWaiting());
        ASSERT_TRUE(controller->request()->blocker());
        EXPECT_EQ(controller->request()->blocker()->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(controller->request()->blocker()->isVisible());
        // The fake helper lives in this thread, so its slot runs only while qWaitFor() processes
        // events. The checks on what it was asked must come after this wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isWaiting(); }, ferlotest::generousWaitMs));
        ASSERT_EQ(helper.asked.count(), 1);
        // The request carries the archive of the server being edited, and its URL as the only
        // completion.
        EXPECT_EQ(helper.asked.first(), archived(old));
        EXPECT_EQ(helper.completions.first(), QStringList{old->URL().toString()});
    }
    EXPECT_FALSE(controller->isWaiting()); // absent: at once
    EXPECT_EQ(controller->serverValue()->server(), QString::fromUtf8(GetParam().expectedHost));
    // An answered request adds the new server beside the old one, which makes two; a cancelled or
    // failed one leaves just the old server.
    EXPECT_EQ(controller->objectList().count(), GetParam().listed ? 2 : 1);
    EXPECT_EQ(controller->isEditEnabled(), true);
}

// "QuitsMidCall" never sends an answer, so there the wait has to end without one. "Cancels" does
// send one, with an empty archive.
INSTANTIATE_TEST_SUITE_P(
    Helpers, RemoteURLPopUpControllerTest,
    ::testing::Values(WaitCase{"Answers", FakeHelper::Mode::Answer, true, "new.example", true},
                      WaitCase{"Cancels", FakeHelper::Mode::Cancel, true, "old.example", false},
                      WaitCase{"QuitsMidCall", FakeHelper::Mode::Quit, true, "old.example", false},
                      WaitCase{"Absent", FakeHelper::Mode::Answer, false, "old.example", false}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A stopped helper (no name on the bus, so no proxy at all) cannot show its
// panel: the wait ends at once and the server stays.
TEST_F(RemoteURLPopUpControllerTest, AStoppedHelperEndsTheWaitAtOnce)
{
    Controller stopped([]() -> std::optional<platform::DBusProxy> { return std::nullopt; });
    stopped.setWindow(&window);
    stopped.setObjectList({Value(old)});
    stopped.setAttached(true);
    stopped.setObjectValue(Value(old));
    stopped.chooseItem(stopped.menu().at(stopped.menu().shape().indexOf(Controller::editItemTitle())).value);
    EXPECT_FALSE(stopped.isWaiting());
    // It does not matter whether there is no request, no blocker or a hidden one, so each pointer
    // is tested before it is used.
    EXPECT_FALSE(stopped.request() && stopped.request()->blocker() && stopped.request()->blocker()->isVisible());
    EXPECT_EQ(stopped.serverValue()->server(), QStringLiteral("old.example"));
    EXPECT_EQ(stopped.objectList().count(), 1);
}

// Only the helper that was asked may answer: a stranger's call changes nothing.
TEST_F(RemoteURLPopUpControllerTest, AStrangersAnswerIsIgnored)
{
    // The silent helper records the request and sends nothing, which keeps the wait open for the
    // two answers the test sends by hand.
    helper.mode = FakeHelper::Mode::Silent;
    helper.join(service);
    controller->chooseItem(tagOf(QStringLiteral("Add Server\u2026")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.asked.count() == 1; }, ferlotest::generousWaitMs));
    // Adding starts without a server, so the archive sent is empty although "old.example" is
    // selected.
    EXPECT_TRUE(helper.asked.first().isEmpty());
    // A connection of its own gives the stranger a different unique name on the bus, and that
    // sender name is what sets its call apart from the helper's.
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    answer(stranger, pane.baseService(), archived(server("sftp://eve@evil.example/")));
    // There is no change to wait for, so a fixed time is spent processing events to let the
    // stranger's call arrive before the wait is checked.
    QTest::qWait(200);
    EXPECT_TRUE(controller->isWaiting());
    // The same kind of call, sent from the helper's connection, is accepted and ends the wait.
    answer(helper.bus, pane.baseService(), archived(server("sftp://ana@added.example/")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isWaiting(); }, ferlotest::generousWaitMs));
    EXPECT_EQ(controller->serverValue()->server(), QStringLiteral("added.example"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

TEST_F(RemoteURLPopUpControllerTest, EditIsDisabledWithoutAServer)
{
    // With a null value there is no server to edit, so the edit item is disabled and the tooltip
    // is empty. Setting a server again brings back its URL as the tooltip.
    controller->setObjectValue(Value());
    EXPECT_TRUE(controller->isNoneItemShown());
    EXPECT_FALSE(controller->isEditEnabled());
    EXPECT_FALSE(controller->menu().at(controller->menu().shape().indexOf(Controller::editItemTitle())).enabled);
    EXPECT_EQ(controller->toolTip(), QString());
    controller->setObjectValue(Value(old));
    EXPECT_EQ(controller->toolTip(), old->URL().toString());
}

} // namespace

