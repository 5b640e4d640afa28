#pragma once

#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "helper/remote/FerloRemoteOpenPanel.h"
#include "model/actions/ServerData.h"
#include "platform/core/Error.h"
#include "platform/net/RemoteConnection.h"
#include "platform/ui/MotionSetting.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPropertyAnimation>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

#include <QMessageBox>

// One remote-folder request of the pane, from the connection settings form
// to the chosen folder:
//   settings shown -> (Connect) connecting: the form is busy while the panel
//   lists the server's folder -> panel shown -> (Open) the password goes to
//   the keyring and the request is answered.
// Cancelling the panel, or a connection error (after an "Error connecting
// to" alert), returns to the form with the values entered; Cancel on the
// form while connecting stops the connection and keeps the form; Cancel on
// the form otherwise answers with no server.
//
// The windows follow the settings window that asked (`parentWindow`, its
// window id on X11): they stay above it, as its dialogs, rather than above
// every program. Where the window system cannot tie windows of two
// programs together, raiseWindows() brings them up with it. When the form
// gives way to the panel, a picture of the form grows into the panel's
// place, unless the desktop or the motion setting asks for less motion.
//
// Every request is answered exactly once, with the chosen server or with
// none: also when the keyring refuses the password (after the alert "Could
// not save to keychain"), when the request is replaced by a newer one, and
// when the controller goes. Only cancelAll, for a pane that has gone, ends
// a request without an answer.
class FerloRemoteOpenPanelController : public QObject {
    Q_OBJECT

public:
    using ServerDataPtr = std::shared_ptr<ComVantorel_FerloServerData>;
    using Answer = std::function<void(ServerDataPtr)>;

    explicit FerloRemoteOpenPanelController(QObject* parent = nullptr);
    ~FerloRemoteOpenPanelController() override;

    // Trust and transcript of the panel's connections (the credential comes
    // from the form); by default the system's authorities and ~/.ssh/known_hosts.
    void setConnectionSettings(const platform::RemoteConnectionSettings& settings) { trust_ = settings; }

    // Starts a request: the form, filled from `server` when there is one,
    // completing from `completionURLs`.
    void runRemoteOpenPanelWithServer(const ServerDataPtr& server, const QList<QUrl>& completionURLs, Answer answer,
                                      WId parentWindow = 0);
    // Closes the form and the panel without an answer.
    void cancelAll();
    bool isRunning() const { return bool(answer_); }
    // The settings window was brought to the front: so are the form and the
    // panel, unless the window system keeps them above it already.
    void raiseWindows();
    // The settings window was minimised or hidden: the request's windows
    // leave the screen, and those it shows meanwhile wait; when it comes
    // back (appDidUnhide) they return to the front, except those the
    // request has since put away.
    void appDidHide();
    void appDidUnhide();
    bool isFollowingHiddenApp() const { return appHidden_; }

    static constexpr int placeholderDurationMs = 200;
    // The setting the form-to-panel change follows besides the desktop's effects.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }
    // The settings window of the request as this program sees it, none
    // where it cannot be had.
    QWindow* parentWindow() const { return parentWindow_.data(); }
    // The picture moving from the form's place to the panel's, while it does.
    QLabel* placeholder() const { return placeholder_.data(); }
    QPropertyAnimation* placeholderAnimation() const
    {
        return placeholderAnimation_ && placeholderAnimation_->state() == QAbstractAnimation::Running
                   ? placeholderAnimation_.data()
                   : nullptr;
    }

    // The windows of the request under way (none when idle), and the alert
    // shown last while it is open.
    FerloConnectionSettingsWindowController* connectionSettingsController() const { return settingsForm_.data(); }
    FerloRemoteOpenPanel* remoteOpenPanel() const { return remoteOpenPanel_.data(); }
    QMessageBox* alert() const { return alert_.data(); }

private:
    void beginRemoteURLInterface();
    bool settingsCompleted(int response);
    void directoryCompleted(const std::optional<platform::Error>& failure);
    void panelCompleted(int response);
    void chooseServer();
    void cleanUpRemoteOpenPanel();
    void answer(const ServerDataPtr& server);
    void followParentWindow(QWidget* window) const;
    void setParentWindow(WId window);
    bool animates() const;
    // Shows the panel in the form's place, through the placeholder when
    // `animate`; the form is hidden by then.
    void showPanel(const QRect& formFrame, bool animate);
    QMessageBox* showAlert(const QString& text, const QString& informativeText);
    // A window the request shows while the settings window is away waits
    // off the screen; one it puts away is not brought back.
    void holdWhileHidden(QWidget* window);
    void forgetHidden(QWidget* window);

    platform::RemoteConnectionSettings trust_;
    QPointer<FerloConnectionSettingsWindowController> settingsForm_;
    QPointer<FerloRemoteOpenPanel> remoteOpenPanel_;
    QPointer<QMessageBox> alert_;
    Answer answer_;
    bool panelShown_ = false;
    bool reduceMotion_ = false;
    QPointer<QWindow> parentWindow_;
    QPointer<const platform::ui::MotionSetting> motion_;
    QPointer<QLabel> placeholder_;
    QPointer<QPropertyAnimation> placeholderAnimation_;
    bool appHidden_ = false;
    QList<QPointer<QWidget>> hiddenWindows_;
};
