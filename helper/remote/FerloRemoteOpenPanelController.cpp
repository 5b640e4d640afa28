#include "helper/remote/FerloRemoteOpenPanelController.h"

#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"
#include "model/actions/ProtocolInfo.h"
#include "pemmet/Logging.h"

#include <QMessageBox>
#include <QScreen>
#include <QTimer>

FerloRemoteOpenPanelController::FerloRemoteOpenPanelController(QObject* parent) : QObject(parent) {}

FerloRemoteOpenPanelController::~FerloRemoteOpenPanelController()
{
    cleanUpRemoteOpenPanel();
    delete alert_.data();
    answer(nullptr);
}

void FerloRemoteOpenPanelController::runRemoteOpenPanelWithServer(const ServerDataPtr& server,
                                                                   const QList<QUrl>& completionURLs, Answer answer)
{
    // The pane that asked earlier would otherwise wait for ever.
    if (answer_) {
        cleanUpRemoteOpenPanel();
        this->answer(nullptr);
    }
    answer_ = std::move(answer);
    settingsForm_ = new FerloConnectionSettingsWindowController;
    settingsForm_->setAttribute(Qt::WA_DeleteOnClose, false);
    settingsForm_->setCompletionURLs(completionURLs);
    if (server) {
        settingsForm_->setURL(server->URL());
        settingsForm_->setKeyFileURL(server->keyFileURL());
    }
    beginRemoteURLInterface();
}

void FerloRemoteOpenPanelController::beginRemoteURLInterface()
{
    if (!settingsForm_)
        return;
    settingsForm_->setBusy(false);
    settingsForm_->beginWithCompletionHandler([this](int response) { return settingsCompleted(response); });
}

bool FerloRemoteOpenPanelController::settingsCompleted(int response)
{
    if (response != FerloConnectionSettingsWindowController::connectResponse) {
        if (panelShown_) {
            // Cancel while connecting stops the connection, not the request.
            panelShown_ = false;
            remoteOpenPanel_->cancel();
            settingsForm_->setBusy(false);
            return false;
        }
        QTimer::singleShot(0, this, [this] {
            cleanUpRemoteOpenPanel();
            answer(nullptr);
        });
        return true;
    }
    const QUrl url = settingsForm_->URL();
    settingsForm_->setBusy(true);
    if (!remoteOpenPanel_) {
        remoteOpenPanel_ = new FerloRemoteOpenPanel;
        remoteOpenPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    platform::RemoteConnectionSettings settings = trust_;
    const platform::RemoteCredential credential = settingsForm_->credential();
    settings.credential = [credential](const QUrl&) { return std::optional<platform::RemoteCredential>(credential); };
    if (!settings.transcript && pemmetDebugOn())
        settings.transcript = [](const QString& line) { PemmetLog(QStringLiteral("CONNECTION"), QStringLiteral("DEBUG: ") + line); };
    remoteOpenPanel_->setConnectionSettings(settings);
    panelShown_ = true;
    remoteOpenPanel_->setDirectoryURL(url, [this](const std::optional<platform::Error>& failure) {
        directoryCompleted(failure);
    });
    return false;
}

void FerloRemoteOpenPanelController::directoryCompleted(const std::optional<platform::Error>& failure)
{
    panelShown_ = false;
    if (!settingsForm_)
        return;
    if (failure) {
        QMessageBox* box = showAlert(tr("Error connecting to %1").arg(settingsForm_->server()), failure->description);
        // Back to the form, with what was entered, once the alert is read.
        connect(box, &QMessageBox::finished, this, [this] { beginRemoteURLInterface(); });
        settingsForm_->setBusy(false);
        return;
    }
    // The panel takes the form's place on the screen.
    const QPoint centre = settingsForm_->frameGeometry().center();
    settingsForm_->setCompletionHandler(nullptr);
    settingsForm_->hide();
    settingsForm_->setBusy(false);
    remoteOpenPanel_->adjustSize();
    remoteOpenPanel_->move(centre - remoteOpenPanel_->rect().center());
    remoteOpenPanel_->beginWithCompletionHandler([this](int response) { panelCompleted(response); });
}

void FerloRemoteOpenPanelController::panelCompleted(int response)
{
    if (response == FerloRemoteOpenPanel::okResponse) {
        chooseServer();
        QTimer::singleShot(0, this, [this] { cleanUpRemoteOpenPanel(); });
        return;
    }
    QTimer::singleShot(0, this, [this] { beginRemoteURLInterface(); });
}

void FerloRemoteOpenPanelController::chooseServer()
{
    // The form's URL keeps the user name; the panel says which folder.
    QUrl url = settingsForm_->URL();
    url.setPath(remoteOpenPanel_->URL().path());
    const ServerDataPtr server = ComVantorel_FerloServerData::serverDataWithURL(
        url, settingsForm_->usesKeyFile() ? settingsForm_->keyFileURL() : QUrl());
    platform::Error error;
    if (settingsForm_->createKeychainItem(&error)) {
        answer(server);
        return;
    }
    PemmetLog(QStringLiteral("Could not save the password of %1 to the keyring: %2").arg(url.host(), error.description));
    showAlert(tr("Could not save to keychain"),
              tr("Ferlo could not save your server credentials to your keychain. Please check your keychain settings."));
    // Without the password the worker could not upload; the pane hears that
    // nothing was chosen rather than waiting for an answer that never comes.
    answer(nullptr);
}

void FerloRemoteOpenPanelController::cancelAll()
{
    if (settingsForm_)
        settingsForm_->setCompletionHandler(nullptr);
    cleanUpRemoteOpenPanel();
    answer_ = nullptr;
}

void FerloRemoteOpenPanelController::cleanUpRemoteOpenPanel()
{
    panelShown_ = false;
    if (remoteOpenPanel_) {
        remoteOpenPanel_->cancel();
        remoteOpenPanel_->deleteLater();
    }
    if (settingsForm_) {
        settingsForm_->setCompletionHandler(nullptr);
        settingsForm_->hide();
        settingsForm_->deleteLater();
    }
    remoteOpenPanel_ = nullptr;
    settingsForm_ = nullptr;
}

void FerloRemoteOpenPanelController::answer(const ServerDataPtr& server)
{
    if (Answer pending = std::exchange(answer_, nullptr))
        pending(server);
}

QMessageBox* FerloRemoteOpenPanelController::showAlert(const QString& text, const QString& informativeText)
{
    delete alert_.data();
    auto* box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok);
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = box;
    box->open();
    return box;
}
