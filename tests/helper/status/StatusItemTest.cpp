/*
 * Checks the status icon's menu as a user would meet it: its rows, its commands, the submenu of
 * folders and the hiding of the icon. Each test deploys folders, builds an item on the fixture's
 * model and then triggers the menu's actions directly. The hiding test uses a private bus, because
 * there the announcement to other programs is what counts.
 */
#include "StatusFixture.h"

#include "helper/status/FerloStatusItem.h"
#include "model/engine/Helper.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAction>
#include <QDBusConnection>
#include <QMenu>

namespace {

using Common = ComVantorel_FerloCommon;

// Separators keep a place in the list, so a position here is also the index into menu->actions():
// with a separator third, "Run Rules" is at index 3 and "View Log" at 4.
QStringList texts(const QMenu* menu)
{
    QStringList rows;
    for (const QAction* action : menu->actions())
        rows.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return rows;
}

// Records the helper's announcements on the bus.
class AnnouncementListener : public QObject {
    Q_OBJECT

public:
    QStringList heard;

public slots:
    // The parameter types have to match the SLOT() text used when connecting, since that match is
    // made by name at run time. The arguments are ignored; an arrival is all that counts.
    void statusItemVisibilityChanged(const QString&, const QVariantMap&) { heard.append(QStringLiteral("hidden")); }
};

class StatusItemTest : public StatusFixture {};

TEST_F(StatusItemTest, TheMenuShowsStateCommandsAndRunEntries)
{
    deploy({work + QStringLiteral("/Music")});
    FerloStatusItem item(*model, QDBusConnection::sessionBus());
    QMenu* menu = item.menu();
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Ferlo: Stopped"), QStringLiteral("Start Ferlo"),
                                        QStringLiteral("---"), QStringLiteral("Run Rules"), QStringLiteral("View Log"),
                                        QStringLiteral("---"), QStringLiteral("Open Ferlo…"),
                                        QStringLiteral("Hide Status Icon")}));
    // The first row only reports the state, so it must not be clickable.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(texts(menu->actions()[3]->menu()), QStringList{QStringLiteral("Music")});
    // A folder's entry tells which folder it is when the pointer rests on it.
    QMenu* run = menu->actions()[3]->menu();
    QAction* music = run->actions()[0];
    EXPECT_EQ(ferlotest::toolTipShownOver(*run, music), music->toolTip());
    EXPECT_FALSE(music->toolTip().isEmpty());

    menu->actions()[1]->trigger();
    EXPECT_TRUE(scheduler->isRunning());
    // The item is asked to bring its rows up to date after the toggle; the actions are then
    // fetched from the menu again and not kept from before.
    item.refreshMenu();
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Ferlo: Running"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Stop Ferlo"));

    int logRequests = 0;
    QObject::connect(&item, &FerloStatusItem::viewLogsRequested, [&] { ++logRequests; });
    menu->actions()[4]->trigger();
    EXPECT_EQ(logRequests, 1);
}

TEST_F(StatusItemTest, WithNoFoldersTheRunMenuShowsADisabledNone)
{
    deploy({});
    FerloStatusItem item(*model, QDBusConnection::sessionBus());
    const QMenu* runMenu = item.menu()->actions()[3]->menu();
    // The model has no entries here, so the single row is a placeholder that the view adds,
    // disabled because there is nothing to run.
    ASSERT_EQ(runMenu->actions().size(), 1);
    EXPECT_EQ(runMenu->actions()[0]->text(), QStringLiteral("none"));
    EXPECT_FALSE(runMenu->actions()[0]->isEnabled());
}

TEST_F(StatusItemTest, HidingTheIconTurnsThePreferenceOffAndTellsThePane)
{
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection listening = bus.connect();
    AnnouncementListener listener;
    // The empty service name accepts the signal from whichever connection sends it. The item gets
    // another connection of its own, so the announcement really crosses the bus.
    ASSERT_TRUE(listening.connect(QString(), Common::helperObjectPath,
                                  ComVantorel_FerloHelper::Announcements::interface,
                                  FerloStatusItem::visibilityChangedMember, &listener,
                                  SLOT(statusItemVisibilityChanged(QString, QVariantMap))));
    deploy({});
    setPreference(FerloStatusItem::showStatusKey, true);
    FerloStatusItem item(*model, bus.connect());
    // Offscreen there is no tray: the helper goes on without the icon.
    item.syncStatusBarSetting();
    EXPECT_FALSE(item.hasItem());

    item.hideByUser();
    // The fallback is true, so this passes only if false was actually stored; a key that was
    // merely removed would read as true.
    EXPECT_FALSE(Common::preferences()->boolValue(FerloStatusItem::showStatusKey, true));
    // The signal arrives through the event loop some time after hideByUser() returns, so it has to
    // be waited for.
    ASSERT_TRUE(waitUntil([&] { return !listener.heard.isEmpty(); }));
    // The pane's next request finds nothing to remove.
    item.syncStatusBarSetting();
    EXPECT_FALSE(item.hasItem());
}

} // namespace

#include "StatusItemTest.moc"
