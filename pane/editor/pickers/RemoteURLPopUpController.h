#pragma once

#include "pane/editor/pickers/PopUpController.h"
#include "pane/editor/pickers/ServerPanelRequest.h"

#include <QPointer>
#include <QWidget>

// Picks the server of an upload action. Servers are made and edited in the
// helper's server panel: "Edit Server…" asks it about the current server,
// "Add Server…" (the chooser) about a new one, and the rule editor's window
// is blocked until the helper answers, cancels or quits. A chosen server
// that was not listed joins the sheet's shared server list.
class ComVantorel_FerloRemoteURLPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    // The helper's scheduler proxy (starting the helper when needed); none
    // when it cannot be had.
    using HelperProxySource = std::function<std::optional<platform::DBusProxy>()>;

    explicit ComVantorel_FerloRemoteURLPopUpController(HelperProxySource helper, QObject* parent = nullptr);
    ~ComVantorel_FerloRemoteURLPopUpController() override;

    static QString editItemTitle();
    // The window the wait blocks.
    void setWindow(QWidget* window) { window_ = window; }

    ComVantorel_FerloServerPanelRequest::ServerPtr serverValue() const
    {
        return objectValue().as<ComVantorel_FerloServerData>();
    }
    bool isEditEnabled() const { return editEnabled_; }
    // Waiting for the helper's answer.
    bool isWaiting() const { return request_ && request_->isWaiting(); }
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
    HelperProxySource helper_;
    QPointer<QWidget> window_;
    QPointer<ComVantorel_FerloServerPanelRequest> request_;
    bool editEnabled_ = false;
};
