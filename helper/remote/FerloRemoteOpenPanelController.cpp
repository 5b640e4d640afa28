/*
 * Asks the user for a server and a folder on it, and gives the result to the pane that asked. The
 * settings form comes first; its Connect makes the folder panel list the entered URL while the
 * form stays open and busy, and only a successful listing swaps the form for the panel, with an
 * animated picture of the form in between where motion is allowed. Cancelling the panel leads back
 * to the form, cancelling the idle form ends the request. Open stores the password and answers
 * with the server data. Windows shown while the application is hidden are held back in
 * hiddenWindows_ until it is shown again.
 */
#include "helper/remote/FerloRemoteOpenPanelController.h"

#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"
#include "model/actions/ProtocolInfo.h"
#include "pemmet/Logging.h"
#include "platform/ui/MotionSetting.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

FerloRemoteOpenPanelController::FerloRemoteOpenPanelController(QObject* parent) : QObject(parent) {}

// A request that is still open is answered with null, after its windows have been taken down.
FerloRemoteOpenPanelController::~FerloRemoteOpenPanelController()
{
    cleanUpRemoteOpenPanel();
    delete alert_.data();
    answer(nullptr);
    delete parentWindow_.data();
}

void FerloRemoteOpenPanelController::runRemoteOpenPanelWithServer(const ServerDataPtr& server,
                                                                   const QList<QUrl>& completionURLs, Answer answer,
                                                                   WId parentWindow)
{
    // The pane that asked earlier would otherwise wait for ever.
    if (answer_) {
        // The old windows go before the old pane is told, and both before answer_ is overwritten.
        // The method needs `this->` because the parameter has the same name.
        cleanUpRemoteOpenPanel();
        this->answer(nullptr);
    }
    answer_ = std::move(answer);
    setParentWindow(parentWindow);
    settingsForm_ = new FerloConnectionSettingsWindowController;
    // The form must outlive its closing: its fields are read again when the panel is done, and it
    // is shown again when the panel is cancelled.
    settingsForm_->setAttribute(Qt::WA_DeleteOnClose, false);
    followParentWindow(settingsForm_);
    settingsForm_->setCompletionURLs(completionURLs);
    if (server) {
        settingsForm_->setURL(server->URL());
        settingsForm_->setKeyFileURL(server->keyFileURL());
    }
    beginRemoteURLInterface();
}

void FerloRemoteOpenPanelController::setParentWindow(WId window)
{
    // Leaves parentWindow_ null, so without a usable id followParentWindow does nothing and
    // raiseWindows takes over.
    delete parentWindow_.data();
    // A window id means something only to the X server; elsewhere the
    // windows are raised with the settings window instead.
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        parentWindow_ = QWindow::fromWinId(window);
}

void FerloRemoteOpenPanelController::followParentWindow(QWidget* window) const
{
    if (!parentWindow_ || !window)
        return;
    window->winId(); // the window exists before it is shown, so the tie goes out with it
    // windowHandle() is null until winId() has created the native window. Being transient for the
    // pane's window lets the window manager keep this one above it.
    window->windowHandle()->setTransientParent(parentWindow_);
}

void FerloRemoteOpenPanelController::raiseWindows()
{
    if (parentWindow_)
        return;
    for (QWidget* window : {static_cast<QWidget*>(settingsForm_.data()), static_cast<QWidget*>(remoteOpenPanel_.data())}) {
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void FerloRemoteOpenPanelController::appDidHide()
{
    // Set before the loop, as holdWhileHidden does nothing without it. It also catches windows
    // that open later while the application is hidden.
    appHidden_ = true;
    for (QWidget* window : {static_cast<QWidget*>(settingsForm_.data()), static_cast<QWidget*>(remoteOpenPanel_.data()),
                            static_cast<QWidget*>(placeholder_.data()), static_cast<QWidget*>(alert_.data())})
        holdWhileHidden(window);
}

void FerloRemoteOpenPanelController::appDidUnhide()
{
    appHidden_ = false;
    // The list is emptied first. Windows deleted in the meantime show up as null pointers and are
    // skipped.
    const QList<QPointer<QWidget>> held = std::exchange(hiddenWindows_, {});
    for (const QPointer<QWidget>& window : held) {
        if (!window || window->isVisible())
            continue;
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// Uses hide(), not close(), so no dialog takes it for a response. Windows that are not visible are
// left out, or unhiding would bring up ones that were already finished with.
void FerloRemoteOpenPanelController::holdWhileHidden(QWidget* window)
{
    if (!appHidden_ || !window || !window->isVisible())
        return;
    window->hide();
    if (!hiddenWindows_.contains(window))
        hiddenWindows_.append(window);
}

// Called when a window has done its part. Otherwise a form replaced by the panel while the
// application was hidden would come back beside it.
void FerloRemoteOpenPanelController::forgetHidden(QWidget* window)
{
    hiddenWindows_.removeAll(QPointer<QWidget>(window));
}

bool FerloRemoteOpenPanelController::animates() const
{
    return settingsForm_ && platform::ui::MotionSetting::animates(motion_, *settingsForm_);
}

// Shows the form at the start of a request, after an error alert has been closed and after the
// panel was cancelled. The last two can arrive when the request has already been cleaned up, hence
// the check for the form. The completion handler is set each time because directoryCompleted
// removes it.
void FerloRemoteOpenPanelController::beginRemoteURLInterface()
{
    if (!settingsForm_)
        return;
    reduceMotion_ = !animates();
    settingsForm_->setBusy(false);
    settingsForm_->beginWithCompletionHandler([this](int response) { return settingsCompleted(response); });
    holdWhileHidden(settingsForm_);
}

// The return value tells the form whether to close. Despite its name, panelShown_ means that the
// first listing is under way: it is set just before setDirectoryURL and cleared by
// directoryCompleted.
bool FerloRemoteOpenPanelController::settingsCompleted(int response)
{
    if (response != FerloConnectionSettingsWindowController::connectResponse) {
        if (panelShown_) {
            // Cancel while connecting stops the connection, not the request.
            panelShown_ = false;
            // Makes the panel drop the listing's answer, so directoryCompleted is not called for
            // it.
            remoteOpenPanel_->cancel();
            settingsForm_->setBusy(false);
            return false;
        }
        // Put off until the form has returned from calling this handler, since the clean-up
        // replaces that very handler and schedules the form's deletion.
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
        followParentWindow(remoteOpenPanel_);
    }
    platform::RemoteConnectionSettings settings = trust_;
    // Copied out of the fields here because the listing runs on a pool thread, where widgets must
    // not be read.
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
    const QRect formFrame = settingsForm_->geometry();
    // A form held back by a hidden application is not visible, so the panel then follows without
    // animation.
    const bool animate = !reduceMotion_ && settingsForm_->isVisible();
    if (animate) {
        placeholder_ = new QLabel;
        placeholder_->setWindowFlag(Qt::Window);
        placeholder_->setAttribute(Qt::WA_DeleteOnClose);
        placeholder_->setWindowTitle(settingsForm_->windowTitle());
        // The picture is taken and shown before the form is hidden, so the place on the screen is
        // not empty in between.
        placeholder_->setPixmap(settingsForm_->grab());
        placeholder_->setScaledContents(true);
        placeholder_->setGeometry(formFrame);
        followParentWindow(placeholder_);
        placeholder_->show();
    }
    settingsForm_->setCompletionHandler(nullptr);
    settingsForm_->hide();
    forgetHidden(settingsForm_);
    settingsForm_->setBusy(false);
    showPanel(formFrame, animate);
}

void FerloRemoteOpenPanelController::showPanel(const QRect& formFrame, bool animate)
{
    remoteOpenPanel_->adjustSize();
    // Centres the panel on the form; adjustSize() has to settle its size first. A 400×300 form at
    // (100, 100) has its centre at (299, 249), a 600×400 panel's own centre is (299, 199), so the
    // panel moves to (0, 50).
    remoteOpenPanel_->move(formFrame.center() - remoteOpenPanel_->rect().center());
    const auto begin = [this] {
        remoteOpenPanel_->beginWithCompletionHandler([this](int response) { panelCompleted(response); });
        holdWhileHidden(remoteOpenPanel_);
    };
    if (!animate || !placeholder_) {
        begin();
        return;
    }
    auto* animation = new QPropertyAnimation(placeholder_, "geometry", this);
    animation->setDuration(placeholderDurationMs);
    animation->setStartValue(formFrame);
    animation->setEndValue(QRect(remoteOpenPanel_->pos(), remoteOpenPanel_->size()));
    // Both pointers are tested because either window may be gone by the time the animation ends.
    connect(animation, &QPropertyAnimation::finished, this, [this, begin] {
        if (placeholder_) {
            forgetHidden(placeholder_);
            placeholder_->close();
        }
        if (remoteOpenPanel_)
            begin();
    });
    placeholderAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs inside the panel's finish(), so the follow-up work is queued. chooseServer() is the
// exception: it reads the form and the panel and must run before they are cleaned up.
void FerloRemoteOpenPanelController::panelCompleted(int response)
{
    forgetHidden(remoteOpenPanel_);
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
    // If the form said "/pub" and the user went on to "/pub/site/", the server data gets
    // "/pub/site/".
    url.setPath(remoteOpenPanel_->URL().path());
    const ServerDataPtr server = ComVantorel_FerloServerData::serverDataWithURL(
        url, settingsForm_->usesKeyFile() ? settingsForm_->keyFileURL() : QUrl());
    platform::Error error;
    if (settingsForm_->createKeychainItem(&error)) {
        answer(server);
        return;
    }
    PemmetLog(QStringLiteral("Could not save the password of %1 to the keyring: %2").arg(url.host(), error.description));
    // The clean-up that follows does not close alert_, so the message is not taken down with the
    // form and the panel.
    showAlert(tr("Could not save to keychain"),
              tr("Ferlo could not save your server credentials to your keychain. Please check your keychain settings."));
    // Without the password the worker could not upload; the pane hears that
    // nothing was chosen rather than waiting for an answer that never comes.
    answer(nullptr);
}

// Withdraws the request: unlike the other ways to end it, the pane gets no answer.
void FerloRemoteOpenPanelController::cancelAll()
{
    if (settingsForm_)
        settingsForm_->setCompletionHandler(nullptr);
    cleanUpRemoteOpenPanel();
    answer_ = nullptr;
}

// Can be called with nothing open, as each window is tested first. It does not answer the request;
// callers that owe an answer give it themselves.
void FerloRemoteOpenPanelController::cleanUpRemoteOpenPanel()
{
    panelShown_ = false;
    if (placeholderAnimation_) {
        // Disconnected before stopping, so the handler that would open the panel cannot run.
        placeholderAnimation_->disconnect(this);
        placeholderAnimation_->stop();
    }
    if (placeholder_)
        placeholder_->close();
    if (remoteOpenPanel_) {
        // For a panel in use this calls panelCompleted, which queues beginRemoteURLInterface; that
        // returns at once if there is no form by then.
        remoteOpenPanel_->cancel();
        remoteOpenPanel_->deleteLater();
    }
    if (settingsForm_) {
        settingsForm_->setCompletionHandler(nullptr);
        settingsForm_->hide();
        settingsForm_->deleteLater();
    }
    // deleteLater() keeps the objects alive until the event loop runs, so the pointers are cleared
    // by hand for code that tests them before that.
    remoteOpenPanel_ = nullptr;
    settingsForm_ = nullptr;
    hiddenWindows_.clear();
}

void FerloRemoteOpenPanelController::answer(const ServerDataPtr& server)
{
    // Emptied before the call, so a request is answered at most once, and later calls find nothing
    // to do.
    if (Answer pending = std::exchange(answer_, nullptr))
        pending(server);
}

// One alert at a time: a new one replaces the old. open() returns at once, so the caller can still
// connect to the box's finished signal.
QMessageBox* FerloRemoteOpenPanelController::showAlert(const QString& text, const QString& informativeText)
{
    delete alert_.data();
    auto* box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok);
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    followParentWindow(box);
    alert_ = box;
    box->open();
    holdWhileHidden(box);
    return box;
}
