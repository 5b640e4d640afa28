#pragma once

#include "helper/sweep/FerloAppSweepJobs.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "helper/sweep/FerloSweeperWindowControllerDelegate.h"
#include "model/engine/Sweeper.h"
#include "platform/ui/MotionSetting.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>



// The helper's app-sweep server ("com.vantorel.FerloSweeper"): it shows the
// support files of a trashed application in the sweeper window, one tab per
// application, moves the chosen ones into the folder the worker prepared,
// and offers to put them back when the application returns. The file work
// runs on a thread per job (FerloAppSweepJobs); failures end in one alert
// per job.
//
// The helper program makes one, calls registerObject on its session-bus
// connection, and owns the bus name "com.vantorel.FerloSweeper" with its
// other names.
class FerloAppSweepService : public QObject, public FerloSweeperWindowControllerDelegate {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", FERLO_SWEEPER_INTERFACE)
    Q_CLASSINFO("D-Bus Introspection", FERLO_SWEEPER_INTROSPECTION)

public:
    // `bus` also reaches the user's service manager for login items and jobs.
    explicit FerloAppSweepService(QDBusConnection bus,
                                  FerloAppSweepJobs::Locations locations = FerloAppSweepJobs::Locations::current(),
                                  QObject* parent = nullptr);
    ~FerloAppSweepService() override;

    // Publishes the server object at "/com/vantorel/FerloSweeper" on `bus`.
    bool registerObject(platform::Error* error = nullptr);

    // Shows an alert (title, message) with "OK" and "View Log"; tests replace it.
    using AlertHandler = std::function<void(const QString& title, const QString& message)>;
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }
    // Asks whether to put the support files of `application` back.
    using ReinstallQuestion = std::function<bool(const QString& application)>;
    void setReinstallQuestion(ReinstallQuestion question) { reinstallQuestion_ = std::move(question); }
    // The question as the user meets it: a modal alert naming the
    // application by its display name, with its icon. The default.
    static bool askReinstallQuestion(const QString& application);

    FerloSweeperWindowController* sweeperWindowController() const { return sweeperWindowController_; }
    // The setting the window's motion (the tab bar's slide) follows; none: the desktop's effects alone.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }

    // The requests, decoded.
    void showUninstall(const ComVantorel_FerloSweeper::UninstallRequest& request);
    void showReinstall(const ComVantorel_FerloSweeper::ReinstallRequest& request);

    void sweeperWindowDidFinish(FerloSweeperWindowController* controller) override;
    void runAlert(const QString& title, const QString& message);

public slots:
    Q_NOREPLY void uninstallSupportFiles(const QVariantList& entries, const QString& file, const QString& displayName,
                                         const QByteArray& iconData, const QString& directory, const QString& user);
    Q_NOREPLY void reinstallSupportFiles(const QString& directory, const QString& application);

signals:
    // A job ended (on the main thread, after its alert was asked for).
    void jobFinished(bool failed);

private:
    void performUninstall(const QString& destination, const QList<FerloAppSweepEntryPtr>& entries);
    void performReinstall(const QString& folder);
    // Runs `job` on a detached thread of its own; a failure ends in one alert.
    void runJob(std::function<FerloAppSweepJobs::Result()> job, const QString& title, const QString& message);
    void finishJob(const FerloAppSweepJobs::Result& result, const QString& title, const QString& message);
    static void showDefaultAlert(const QString& title, const QString& message);

    QDBusConnection bus_;
    FerloAppSweepJobs::Locations locations_;
    QPointer<FerloSweeperWindowController> sweeperWindowController_;
    AlertHandler alertHandler_;
    ReinstallQuestion reinstallQuestion_;
    QPointer<const platform::ui::MotionSetting> motion_;
};
