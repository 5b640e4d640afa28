/*
 * Shows a stored file alias by its file name and path and checks that the file still exists,
 * without a way to pick another.
 */
#include "pane/common/pickers/AutomatorPopUpController.h"

#include "pemmet/FileAlias.h"

#include <QFileInfo>

namespace {

// A value that holds no alias gives an empty path, hence an empty title and tool tip, and counts
// as not valid.
QString pathOf(const platform::Value& object)
{
    const auto alias = object.as<ComVantorel_PemmetFileAlias>();
    return alias ? alias->path() : QString();
}

} // namespace

ComVantorel_FerloAutomatorPopUpController::ComVantorel_FerloAutomatorPopUpController(QObject* parent)
    : ComVantorel_FerloPopUpController(parent)
{
    setNoneItemTitle(tr("No workflow selected"));
    setTitleAccessor([](const Value& object) { return QFileInfo(pathOf(object)).fileName(); });
}

QString ComVantorel_FerloAutomatorPopUpController::toolTipForObject(const Value& object) const
{
    return pathOf(object);
}

bool ComVantorel_FerloAutomatorPopUpController::isObjectValid(const Value& object) const
{
    const QString path = pathOf(object);
    return !path.isEmpty() && QFileInfo::exists(path);
}
