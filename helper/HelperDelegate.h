#pragma once

#include "platform/ipc/DBusServer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class FerloScheduler;

// The helper's application delegate: it publishes the scheduler's server
// ("com.vantorel.FerloScheduler", interface com.vantorel.FerloHelper, see
// ComVantorel_FerloHelperInterfaces) and answers it by forwarding to the
// scheduler; it starts the scheduler once the program has launched, and
// announces the scheduler's news on the bus.
//
// Its public slots are exactly the interface's methods. Everything that
// arrives is hostile input: a call with wrong argument types never reaches a
// slot (the bus library answers it with an error), and a slot answers an
// unknown folder or a value past the interface's limits with the error
// ComVantorel_FerloHelperInterfaces::Scheduler::errorName, changing nothing.
//
// A newer helper takes the server name over; this one then hears that it lost
// the name and asks the program to quit (quitRequested), as after terminate.
//
// Seams for later work: the notifier's server (user notifications), the app
// sweep's server, the status menu (which listens to the scheduler's
// runMenuInvalidated and folderRunCompleted), log upkeep and update checks
// attach to this object; none of them exists yet.
class FerloHelperDelegate : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    FerloHelperDelegate(FerloScheduler& scheduler, QDBusConnection bus, QObject* parent = nullptr);
    ~FerloHelperDelegate() override;

    static FerloHelperDelegate* sharedHelper();

    // Publishes the server, taking the name over from an older helper;
    // false (logged) when the bus refuses.
    bool publishServers();
    // Starts the scheduler unless the helper's "RunState" is present and false.
    void applicationDidFinishLaunching();
    // Withdraws the server.
    void applicationWillTerminate();
    bool terminateTriggered() const { return terminateTriggered_; }

public slots:
    QVariantMap lastFileEventForPath(const QString& path, const QString& folderIdentifier);
    bool isRunning();
    void updateSchedulingForFolder(const QString& folderIdentifier, const QVariantMap& metrics);
    Q_NOREPLY void runForFolderWithIdentifier(const QString& folderIdentifier);
    void start();
    void stop();
    bool toggleRunState();
    Q_NOREPLY void syncFolderScheduling();
    Q_NOREPLY void tickleFolders(const QStringList& folderIdentifiers);
    QString version();
    Q_NOREPLY void updateDebugState();
    void terminate();

signals:
    // The program should quit (terminate was asked for, or the name was lost).
    void quitRequested();

private:
    bool refuse(const QString& message);
    bool acceptable(const QString& value, qsizetype limit, const char* what);
    void announce(const QString& member, const QVariantMap& userInfo);
    void nameLost(const QString& name);

    FerloScheduler& scheduler_;
    QDBusConnection bus_;
    std::optional<platform::DBusServer> server_;
    bool terminateTriggered_ = false;
};
