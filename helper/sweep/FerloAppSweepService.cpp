/*
 * Receives sweep requests over D-Bus, puts them before the user and starts the file work the user
 * agrees to. A request is decoded first and dropped with a log line if that fails; an uninstall
 * then becomes a tab whose callback starts the job, a reinstall becomes a question whose answer
 * does. Jobs run on detached threads with their own copies of the locations and the bus
 * connection, and the outcome is queued back to the application object, where finishJob shows the
 * alert and emits the signal. The window controller is shared by the requests until it reports
 * that it has finished.
 */
#include "helper/sweep/FerloAppSweepService.h"

#include "helper/sweep/FerloApplicationIcon.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "helper/tabbar/PSMTabBarControl.h"
#include "model/engine/SoftwareManager.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"

#include <QApplication>
#include <QDBusError>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <thread>

FerloAppSweepService::FerloAppSweepService(QDBusConnection bus, FerloAppSweepJobs::Locations locations,
                                           QObject* parent)
    : QObject(parent), bus_(std::move(bus)), locations_(std::move(locations)), alertHandler_(&showDefaultAlert),
      reinstallQuestion_(&askReinstallQuestion)
{
}

FerloAppSweepService::~FerloAppSweepService()
{
    // Done here while the members of the service still exist. If the controller is already gone,
    // the QPointer is null and the delete does nothing.
    delete sweeperWindowController_;
}

bool FerloAppSweepService::registerObject(platform::Error* error)
{
    // Exporting the slots is what makes the two request methods callable from the bus; the
    // interface name comes from the class info in the header.
    if (bus_.registerObject(ComVantorel_FerloSweeper::objectPath, this, QDBusConnection::ExportAllSlots))
        return true;
    return platform::fail(error, {QStringLiteral("Ferlo"), 0,
                                  QStringLiteral("Could not publish %1: %2")
                                      .arg(ComVantorel_FerloSweeper::objectPath, bus_.lastError().message())});
}

void FerloAppSweepService::uninstallSupportFiles(const QVariantList& entries, const QString& file,
                                                 const QString& displayName, const QByteArray& iconData,
                                                 const QString& directory, const QString& user)
{
    platform::Error error;
    // The braces must list the arguments in the order of the D-Bus call, as the decoder gets them
    // as a plain list. The slot is marked as sending no reply, so the log is the only place where
    // a refusal shows.
    const auto request = ComVantorel_FerloSweeper::decodeUninstall(
        {entries, file, displayName, iconData, directory, user}, &error);
    if (!request) {
        PemmetLog(QStringLiteral("Refused an app sweep request: %1").arg(error.description));
        return;
    }
    showUninstall(*request);
}

void FerloAppSweepService::reinstallSupportFiles(const QString& directory, const QString& application)
{
    platform::Error error;
    const auto request = ComVantorel_FerloSweeper::decodeReinstall({directory, application}, &error);
    if (!request) {
        PemmetLog(QStringLiteral("Refused an app sweep re-install request: %1").arg(error.description));
        return;
    }
    showReinstall(*request);
}

void FerloAppSweepService::showUninstall(const ComVantorel_FerloSweeper::UninstallRequest& request)
{
    PemmetLog(QStringLiteral("DEBUG: Displaying App Sweep results for %1.").arg(request.file));
    // Made on first use and again after sweeperWindowDidFinish has cleared the pointer. The motion
    // setting is handed over only at this point, so a later setMotionSetting does not reach a
    // window that is already open.
    if (!sweeperWindowController_) {
        sweeperWindowController_ = new FerloSweeperWindowController(this, this);
        sweeperWindowController_->tabBar()->setMotionSetting(motion_);
    }
    QWidget* window = sweeperWindowController_->window();
    QIcon icon;
    QPixmap image;
    // Image data that does not load is no reason to refuse the request; the tab then gets a null
    // icon.
    if (!request.iconData.isEmpty() && image.loadFromData(request.iconData))
        icon = QIcon(image);
    // The callback runs when the user has chosen, long after this call. It therefore holds a copy
    // of the destination, not the request, and a guarded pointer that turns null if the service is
    // deleted first.
    QPointer<FerloAppSweepService> service(this);
    const QString destination = request.directory;
    sweeperWindowController_->addTabForUninstalledFile(
        request.file, request.displayName, icon, request.entries, request.user,
        [service, destination](const QList<FerloAppSweepEntryPtr>& chosen) {
            if (service)
                service->performUninstall(destination, chosen);
        });
    if (window) {
        window->raise();
        window->activateWindow();
    }
}

void FerloAppSweepService::showReinstall(const ComVantorel_FerloSweeper::ReinstallRequest& request)
{
    // Asks the user only if there is something to put back: the folder must exist, hold at least
    // one entry, dot files included, and have a record with items. Files in the folder without
    // such a record do not lead to a question.
    const QDir folder(request.directory);
    if (!folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ||
        !FerloAppSweepJobs::hasRecordedItems(request.directory, locations_)) {
        PemmetLog(QStringLiteral("DEBUG: Nothing of %1 to re-install from %2.").arg(request.application, request.directory));
        return;
    }
    // Without a question handler nothing is put back. The default question blocks here until it is
    // answered.
    if (reinstallQuestion_ && reinstallQuestion_(request.application))
        performReinstall(request.directory);
}

void FerloAppSweepService::performUninstall(const QString& destination, const QList<FerloAppSweepEntryPtr>& entries)
{
    // The locations and the connection are captured by value, as the thread can still be running
    // when the service and its members are gone.
    runJob([destination, entries, locations = locations_, bus = bus_] {
        return FerloAppSweepJobs::performUninstall(destination, entries, locations, bus);
    }, tr("Could not uninstall files"), tr("Ferlo encountered an error uninstalling some files. Please check the logs."));
}

void FerloAppSweepService::performReinstall(const QString& folder)
{
    runJob([folder, locations = locations_, bus = bus_] {
        return FerloAppSweepJobs::performReinstall(folder, locations, bus);
    }, tr("Could not reinstall files"), tr("Ferlo encountered an error reinstalling some files. Please check the logs."));
}

void FerloAppSweepService::runJob(std::function<FerloAppSweepJobs::Result()> job, const QString& title,
                                  const QString& message)
{
    // The job copies what it needs; its answer comes back through the
    // application object, which outlives this service.
    QPointer<FerloAppSweepService> service(this);
    // Detached, so the destructor does not wait for a running job. Nothing queues the jobs either:
    // two started close together run side by side.
    std::thread([service, job = std::move(job), title, message] {
        const FerloAppSweepJobs::Result result = job();
        // The guarded pointer is tested inside the queued call and not on the worker thread. There
        // the test and the use happen in one go on the application's thread, so the service cannot
        // be deleted between them by that thread.
        QMetaObject::invokeMethod(qApp, [service, result, title, message] {
            if (service)
                service->finishJob(result, title, message);
        }, Qt::QueuedConnection);
    }).detach();
}

void FerloAppSweepService::finishJob(const FerloAppSweepJobs::Result& result, const QString& title,
                                     const QString& message)
{
    // One alert covers the job however many problems it collected; the single lines are in the
    // log. The signal follows for successful jobs as well.
    if (result.failed)
        runAlert(title, message);
    emit jobFinished(result.failed);
}

void FerloAppSweepService::runAlert(const QString& title, const QString& message)
{
    if (alertHandler_)
        alertHandler_(title, message);
}

void FerloAppSweepService::sweeperWindowDidFinish(FerloSweeperWindowController* controller)
{
    // A controller that is no longer the current one is ignored, so a late report cannot close the
    // window that replaced it.
    if (controller != sweeperWindowController_)
        return;
    // Cleared before the deletion, which waits for the event loop, so a request arriving in
    // between builds a new window instead of adding a tab to the old one. The deferred deletion
    // also allows the controller to make this call from its own code.
    sweeperWindowController_ = nullptr;
    controller->deleteLater();
}

void FerloAppSweepService::showDefaultAlert(const QString& title, const QString& message)
{
    // Shown without blocking, so finishJob goes on to emit its signal while the alert is still
    // open. The box has no parent and frees itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, title, message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QMessageBox::Ok);
    QPushButton* viewLog = box->addButton(tr("View Log"), QMessageBox::ActionRole);
    QObject::connect(viewLog, &QPushButton::clicked, box, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(ComVantorel_FerloCommon::ferloLogFilePath()));
    });
    box->show();
}

bool FerloAppSweepService::askReinstallQuestion(const QString& application)
{
    QMessageBox box;
    box.setWindowTitle(tr("App Sweep"));
    box.setIconPixmap(FerloApplicationIcon::forApplication(application).pixmap(64, 64));
    box.setText(tr("%1 has been re-installed.").arg(ComVantorel_FerloSoftwareManager::displayNameForSoftware(application)));
    box.setInformativeText(tr("Would you like Ferlo to re-install its support files from the Trash?"));
    // The text contains an application name; as plain text, markup characters in it are shown as
    // they are and not interpreted.
    box.setTextFormat(Qt::PlainText);
    QPushButton* reinstall = box.addButton(tr("Re-install"), QMessageBox::AcceptRole);
    box.addButton(tr("Leave in Trash"), QMessageBox::RejectRole);
    box.setDefaultButton(reinstall);
    box.exec();
    // Only the Re-install button counts as consent; leaving the box in another way gives false and
    // the files stay where they are.
    return box.clickedButton() == reinstall;
}
