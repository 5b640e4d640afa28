#pragma once

#include "pane/common/pickers/PopUpController.h"
#include "pane/common/pickers/ServerPanelRequest.h"

#include "platform/ui/AlertService.h"

#include <QPointer>
#include <QWidget>

// Picks the server of an upload action. Servers are made and edited in the
// helper's server panel: "Edit Server…" asks it about the current server,
// "Add Server…" (the chooser) about a new one, and the rule editor's window
// is blocked until the helper answers, cancels or quits. A chosen server
// that was not listed joins the sheet's shared server list.
//
// The panel is the helper's: when the helper is not running it is started
// through the bus first (the launcher), and the panel asked for once it
// runs. When it cannot be started, or no launcher is set, an alert says why
// and the previous server stays selected.
class ComVantorel_FerloRemoteURLPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    // The helper's scheduler proxy (starting the helper when needed); none
    // when it cannot be had.
    using HelperProxySource = std::function<std::optional<platform::DBusProxy>()>;
    // Starts the helper; `done` runs once on `context`'s thread with whether
    // it started (never after `context` is gone).
    using HelperLauncher = std::function<void(QObject* context, std::function<void(bool started)> done)>;

    explicit ComVantorel_FerloRemoteURLPopUpController(HelperProxySource helper, QObject* parent = nullptr);
    ~ComVantorel_FerloRemoteURLPopUpController() override;

    static QString editItemTitle();
    // The window the wait blocks.
    void setWindow(QWidget* window) { window_ = window; }
    void setHelperLauncher(HelperLauncher launcher) { launcher_ = std::move(launcher); }
    // What says that the helper cannot be reached; none logs instead.
    void setAlertService(platform::ui::AlertService* alerts) { alerts_ = alerts; }

    ComVantorel_FerloServerPanelRequest::ServerPtr serverValue() const
    {
        return objectValue().as<ComVantorel_FerloServerData>();
    }
    bool isEditEnabled() const { return editEnabled_; }
    // Waiting for the helper's answer.
    bool isWaiting() const { return launching_ || (request_ && request_->isWaiting()); }
    // Waiting for the helper to start.
    bool isLaunching() const { return launching_; }
    const ComVantorel_FerloServerPanelRequest* request() const { return request_; }

    // Asks the helper to edit `server` (none: a new one).
    void editWithServerData(const ComVantorel_FerloServerPanelRequest::ServerPtr& server);
    // The answer: a server becomes the value; none keeps the previous one.
    void serverDataSelected(const ComVantorel_FerloServerPanelRequest::ServerPtr& server);

protected:
    QString toolTipForObject(const Value& object) const override;
    void chooseNew() override { editWithServerData(nullptr); }
    void syncPopUp() override;

private:
    void askHelper(const std::optional<platform::DBusProxy>& helper,
                   const ComVantorel_FerloServerPanelRequest::ServerPtr& server);
    void launchHelperFor(const ComVantorel_FerloServerPanelRequest::ServerPtr& server);
    void tellUnreachable(const QString& why);

    HelperProxySource helper_;
    HelperLauncher launcher_;
    platform::ui::AlertService* alerts_ = nullptr;
    bool launching_ = false;
    QPointer<QWidget> window_;
    QPointer<ComVantorel_FerloServerPanelRequest> request_;
    bool editEnabled_ = false;
};
