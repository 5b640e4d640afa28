#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace panetest {

// The helper's scheduler interface as the settings window uses it, served in
// the test process on its own connection: it answers the run state and
// records every message as "<method> <arguments>".
class FakeHelper : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    explicit FakeHelper(QObject* parent = nullptr) : QObject(parent) {}
    // Registers the object and the scheduler's bus name on `connection`.
    bool publish(QDBusConnection connection);

    QStringList calls;
    bool running = true;

public slots:
    bool isRunning();
    bool toggleRunState();
    Q_NOREPLY void syncFolderScheduling();
    Q_NOREPLY void tickleFolders(const QStringList& identifiers);
    Q_NOREPLY void scheduleUpdateCheck(qlonglong seconds);
    Q_NOREPLY void checkForUpdates();
    Q_NOREPLY void checkForUpdatesInBackground();
    Q_NOREPLY void syncStatusBarSetting();
    Q_NOREPLY void updateIncludeProfile(int include);
};

} // namespace panetest
