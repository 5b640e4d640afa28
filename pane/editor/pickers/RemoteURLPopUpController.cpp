/*
 * Connects the generic pop-up to the server panel. Both the edit command and the chooser end in
 * editWithServerData(), which starts one request at a time, and its answer comes back through
 * serverDataSelected(), which sets the value or restores the old one. The base class keeps the
 * list and the menu; this class supplies the texts, the icon and the extra edit item.
 */
#include "pane/editor/pickers/RemoteURLPopUpController.h"

namespace {

std::shared_ptr<ComVantorel_FerloServerData> serverOf(const platform::Value& object)
{
    return object.as<ComVantorel_FerloServerData>();
}

} // namespace

ComVantorel_FerloRemoteURLPopUpController::ComVantorel_FerloRemoteURLPopUpController(HelperProxySource helper,
                                                                                     QObject* parent)
    : ComVantorel_FerloPopUpController(parent), helper_(std::move(helper))
{
    setNoneItemTitle(tr("No server selected"));
    setChooserItemTitle(tr("Add Server\u2026"));
    setTitleAccessor(textOf(&ComVantorel_FerloServerData::displayName));
    setContextAccessor(textOf(&ComVantorel_FerloServerData::context));
    setImageAccessor([](const Value&) { return QIcon::fromTheme(ComVantorel_FerloServerData::image()); });
    setExtraItems({{editItemTitle(),
                    [this] {
                        // serverValue() is read after the reset, so the panel is given the value
                        // that stands once the reset is done.
                        resetObjectValue();
                        editWithServerData(serverValue());
                    },
                    false}});
}

ComVantorel_FerloRemoteURLPopUpController::~ComVantorel_FerloRemoteURLPopUpController() = default;

QString ComVantorel_FerloRemoteURLPopUpController::editItemTitle()
{
    return tr("Edit Server\u2026");
}

QString ComVantorel_FerloRemoteURLPopUpController::toolTipForObject(const Value& object) const
{
    const auto server = serverOf(object);
    return server ? server->URL().toString() : QString();
}

void ComVantorel_FerloRemoteURLPopUpController::syncPopUp()
{
    ComVantorel_FerloPopUpController::syncPopUp();
    editEnabled_ = serverValue() != nullptr;
    setExtraItemEnabled(editItemTitle(), editEnabled_);
}

void ComVantorel_FerloRemoteURLPopUpController::editWithServerData(
    const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    if (isWaiting())
        return;
    // The request gets the URLs of all listed servers, the edited one included if it is listed;
    // entries that hold no server are skipped.
    QStringList urls;
    for (const Value& listed : objectList())
        if (const auto known = serverOf(listed))
            urls.append(known->URL().toString());
    // Reached only when no answer is awaited, so this drops a finished request or does nothing on
    // null.
    delete request_;
    request_ = new ComVantorel_FerloServerPanelRequest(helper_ ? helper_() : std::nullopt, this);
    QPointer<ComVantorel_FerloRemoteURLPopUpController> self(this);
    request_->start(server, urls, window_, [self](const ComVantorel_FerloServerPanelRequest::ServerPtr& chosen) {
        if (self)
            self->serverDataSelected(chosen);
    });
}

void ComVantorel_FerloRemoteURLPopUpController::serverDataSelected(
    const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    if (window_) {
        window_->window()->raise();
        window_->window()->activateWindow();
    }
    if (!server) {
        resetObjectValue();
        return;
    }
    setObjectValue(Value(server));
    selectionChanged();
}
