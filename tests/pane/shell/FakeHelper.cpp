/*
 * Stands in for the helper on the bus: each slot called over D-Bus appends a line to a shared list
 * that tests compare or search.
 */
#include "tests/pane/shell/FakeHelper.h"

#include "model/files/Common.h"

namespace panetest {

bool FakeHelper::publish(QDBusConnection connection)
{
    // The object is registered before the name, so whoever sees the name appear finds the object
    // already there.
    return connection.registerObject(ComVantorel_FerloCommon::helperObjectPath, this, QDBusConnection::ExportAllSlots)
        && connection.registerService(ComVantorel_FerloCommon::helperServerName);
}

bool FakeHelper::isRunning()
{
    calls.append(QStringLiteral("isRunning"));
    return running;
}

bool FakeHelper::toggleRunState()
{
    calls.append(QStringLiteral("toggleRunState"));
    // Flipped before the return, so the caller gets the new state: a running helper answers false.
    running = !running;
    return running;
}

void FakeHelper::syncFolderScheduling()
{
    calls.append(QStringLiteral("syncFolderScheduling"));
}

void FakeHelper::tickleFolders(const QStringList& identifiers)
{
    // An empty list leaves "tickleFolders " with its trailing space, which tests match literally.
    calls.append(QStringLiteral("tickleFolders ") + identifiers.join(QLatin1Char(',')));
}

void FakeHelper::scheduleUpdateCheck(qlonglong seconds)
{
    calls.append(QStringLiteral("scheduleUpdateCheck %1").arg(seconds));
}

void FakeHelper::checkForUpdates()
{
    calls.append(QStringLiteral("checkForUpdates"));
}

void FakeHelper::checkForUpdatesInBackground()
{
    calls.append(QStringLiteral("checkForUpdatesInBackground"));
}

void FakeHelper::syncStatusBarSetting()
{
    calls.append(QStringLiteral("syncStatusBarSetting"));
}

void FakeHelper::updateIncludeProfile(int include)
{
    calls.append(QStringLiteral("updateIncludeProfile %1").arg(include));
}

} // namespace panetest
