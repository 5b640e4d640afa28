// The rule editor's server pop-up needs the helper's panel: when the helper
// is not running, it is started through the bus as the settings window
// starts it, and the panel is asked for once it runs; when that cannot be
// done, an alert says why and the previous server stays.
#include "tests/pane/shell/PaneFixture.h"

#include "model/actions/ServerData.h"
#include "pane/editor/RuleController.h"
#include "pane/common/pickers/RemoteURLPopUpController.h"
#include "pane/lists/PrefListsPane.h"
#include "platform/ui/ScriptedAlertService.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QWidget>

namespace panetest {
namespace {

using Controller = ComVantorel_FerloRemoteURLPopUpController;
using platform::Value;

struct StartCase {
    const char* name;
    const char* program;   // what the bus starts for the scheduler's name; "" for none
    bool launcher;         // the settings window's start is set
    const char* expected;  // the server after the wait
    const char* alertText; // a part of the alert's text; "" for none
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerPanelStartTest : public PaneFixture, public ::testing::WithParamInterface<StartCase> {
protected:
    QString program(const char* name) const
    {
        if (QByteArray(name) == "helper")
            return ferlotest::binaryDir() + QStringLiteral("/tests/pane/common/pickers/fakes/fake_server_panel_helper");
        return QString::fromUtf8(name);
    }
};

TEST_P(ServerPanelStartTest, AddServerStartsTheHelperOrSaysWhyNot)
{
    const StartCase& c = GetParam();
    const QString record = path(QStringLiteral("asked"));
    if (*c.program) {
        ASSERT_TRUE(bus_.addService(ComVantorel_FerloCommon::schedulerServerName, program(c.program),
                                    {QStringLiteral("--answer"), QStringLiteral("sftp://ana@started.example/in/"),
                                     QStringLiteral("--record"), record}));
    }
    ASSERT_FALSE(ComVantorel_FerloCommon::helperProxy()) << "the helper is not running";

    ComVantorel_FerloPrefListsPane lists(makePref());
    ComVantorel_FerloPickerContext& context = lists.ruleController().pickers();
    platform::ui::ScriptedAlertService alerts;
    QWidget window;
    Controller picker(&ComVantorel_FerloCommon::helperProxy);
    picker.setWindow(&window);
    picker.setAlertService(&alerts);
    if (c.launcher)
        picker.setHelperLauncher(context.launchHelper);
    const auto old = ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp://ana@old.example/in/")));
    picker.setObjectList({Value(old)});
    picker.setAttached(true);
    picker.setObjectValue(Value(old));

    const qsizetype add = picker.menu().shape().indexOf(QStringLiteral("Add Server\u2026"));
    ASSERT_GE(add, 0);
    picker.chooseItem(picker.menu().at(add).value);
    EXPECT_TRUE(processUntil([&] { return !picker.isWaiting(); }));
    ASSERT_TRUE(picker.serverValue());
    EXPECT_EQ(picker.serverValue()->server(), QString::fromUtf8(c.expected));
    if (*c.alertText) {
        ASSERT_EQ(alerts.asked().size(), 1);
        EXPECT_TRUE(alerts.asked().front().request.text.contains(QString::fromUtf8(c.alertText)))
            << alerts.asked().front().request.text.toStdString();
    } else {
        EXPECT_TRUE(alerts.asked().empty());
        QFile asked(record);
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly)) << "the started helper was asked";
        EXPECT_EQ(asked.readAll(), QByteArray("asked 1\n")) << "with the listed server's address";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ServerPanelStartTest,
    ::testing::Values(StartCase{"started", "helper", true, "started.example", ""},
                      StartCase{"startFails", "/bin/false", true, "old.example", "could not be started"},
                      StartCase{"cannotStartHere", "helper", false, "old.example", "not running"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace panetest
