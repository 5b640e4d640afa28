/*
 * Turns the pop-up into a picker of servers that are edited in a separate helper process reached
 * over D-Bus. editWithServerData uses a running helper or has it launched first, then askHelper
 * sends the request. The answer comes back later in serverDataSelected, which selects the server
 * or restores the previous selection; a helper that cannot be reached ends in tellUnreachable.
 */
#include "pane/common/pickers/RemoteURLPopUpController.h"

namespace {

std::shared_ptr<ComVantorel_FerloServerData> serverOf(const platform::Value& object)
{
    // Null for objects of another class, so callers test the result.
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
    // The command starts disabled, and syncPopUp enables it once a server is selected. Its title
    // is also the key for setExtraItemEnabled, so both take it from editItemTitle.
    setExtraItems({{editItemTitle(),
                    [this] {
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
    // The base class first makes the selected item's value current; the edit state is worked out
    // after that.
    ComVantorel_FerloPopUpController::syncPopUp();
    editEnabled_ = serverValue() != nullptr;
    setExtraItemEnabled(editItemTitle(), editEnabled_);
}

void ComVantorel_FerloRemoteURLPopUpController::editWithServerData(
    const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    if (isWaiting())
        return;
    std::optional<platform::DBusProxy> helper = helper_ ? helper_() : std::nullopt;
    if (helper)
        askHelper(helper, server);
    else
        launchHelperFor(server);
}

void ComVantorel_FerloRemoteURLPopUpController::launchHelperFor(
    const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    if (!launcher_) {
        tellUnreachable(tr("The Ferlo helper shows the server settings, and it is not running. Start it from "
                           "Ferlo's settings window, then try again."));
        return;
    }
    // Set before the call, so that a launcher that answers at once still leaves it false.
    launching_ = true;
    launcher_(this, [this, server](bool started) {
        launching_ = false;
        // The source is asked again because the proxy was not available before the launch.
        std::optional<platform::DBusProxy> helper = started && helper_ ? helper_() : std::nullopt;
        if (helper)
            askHelper(helper, server);
        else
            tellUnreachable(tr("The Ferlo helper shows the server settings, and it could not be started. The log "
                               "says why."));
    });
}

void ComVantorel_FerloRemoteURLPopUpController::tellUnreachable(const QString& why)
{
    resetObjectValue();
    if (!alerts_) {
        // The "%s" keeps percent signs in the text from being read as format codes.
        qWarning("%s", qPrintable(why));
        return;
    }
    alerts_->ask(window_, {tr("Cannot Edit Servers"), why, {tr("OK")}}, [](int) {});
}

void ComVantorel_FerloRemoteURLPopUpController::askHelper(const std::optional<platform::DBusProxy>& helper,
                                                          const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    // Collects the URLs of the object list for the request; quick list objects are not included.
    QStringList urls;
    for (const Value& listed : objectList())
        if (const auto known = serverOf(listed))
            urls.append(known->URL().toString());
    delete request_;
    request_ = new ComVantorel_FerloServerPanelRequest(helper, this);
    // An answer that arrives after the controller is gone is dropped.
    QPointer<ComVantorel_FerloRemoteURLPopUpController> self(this);
    request_->start(server, urls, window_, [self](const ComVantorel_FerloServerPanelRequest::ServerPtr& chosen) {
        if (self)
            self->serverDataSelected(chosen);
    });
}

void ComVantorel_FerloRemoteURLPopUpController::serverDataSelected(
    const ComVantorel_FerloServerPanelRequest::ServerPtr& server)
{
    // The helper's panel belongs to another process, so this window is brought forward again,
    // whether or not a server was chosen.
    if (window_) {
        window_->window()->raise();
        window_->window()->activateWindow();
    }
    // No server means no choice was made: the old value is selected again and valueChosen is not
    // emitted.
    if (!server) {
        resetObjectValue();
        return;
    }
    // Adds the server to the list if it is new and selects it; selectionChanged then reports it as
    // the user's choice.
    setObjectValue(Value(server));
    selectionChanged();
}
