/*
 * Tells the base pop-up controller how to read an application's title, image and context, and
 * turns a desktop entry picked in a file panel into the new value.
 */
#include "pane/common/pickers/AppPopUpController.h"

#include "model/files/AppData.h"

#include <QStandardPaths>

namespace {

std::shared_ptr<ComVantorel_FerloAppData> appOf(const platform::Value& object)
{
    return object.as<ComVantorel_FerloAppData>();
}

} // namespace

ComVantorel_FerloAppPopUpController::ComVantorel_FerloAppPopUpController(QObject* parent)
    : ComVantorel_FerloPopUpController(parent), runPanel_(&ComVantorel_FerloOpenPanel::run)
{
    setTitleAccessor(textOf(&ComVantorel_FerloAppData::name));
    setImageAccessor(iconNamedBy(&ComVantorel_FerloAppData::image));
    setContextAccessor(textOf(&ComVantorel_FerloAppData::displayContext));
    setShowQuickListFirst(true);
}

QString ComVantorel_FerloAppPopUpController::applicationsDirectory()
{
    const QStringList places = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The user's own writable place comes first in this list and the shared ones follow, so the
    // last is typically a system folder such as /usr/share/applications. With no places the result
    // is empty.
    return places.isEmpty() ? QString() : places.last();
}

bool ComVantorel_FerloAppPopUpController::isObjectValid(const Value& object) const
{
    const auto app = appOf(object);
    return app && app->isValid();
}

void ComVantorel_FerloAppPopUpController::chooseNew()
{
    ComVantorel_FerloOpenPanel::Request request;
    request.chooseDirectories = false;
    request.suffixes = {QStringLiteral("desktop")};
    request.startDirectory = applicationsDirectory();
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer = runPanel_(panelParent_, request);
    const auto app = answer ? ComVantorel_FerloAppData::appDataWithPath(answer->path) : nullptr;
    // Cancelling the panel and picking a file that gives no application end the same way: the
    // earlier value stays.
    if (!app) {
        resetObjectValue();
        return;
    }
    setObjectValue(Value(app));
    selectionChanged();
}
