#include "model/files/AbstractFolder.h"

#include "model/files/FileDataView.h"

#include "pemmet/Logging.h"

#include <QDir>

ComVantorel_FerloAbstractFolder::ComVantorel_FerloAbstractFolder() = default;
ComVantorel_FerloAbstractFolder::~ComVantorel_FerloAbstractFolder() = default;

ComVantorel_FerloFolder::Ptr ComVantorel_FerloAbstractFolder::concreteFolderForFile(
    const ComVantorel_FerloFileDataView& file)
{
    const QString place = placeForFile(file);
    if (place.isEmpty() || !QDir::isAbsolutePath(place))
        return nullptr;
    platform::Error error;
    Ptr folder = folderWithPath(place, &error);
    if (!folder)
        PemmetLog(QStringLiteral("Could not resolve the %1 for %2: %3")
                      .arg(displayName(), file.filePath(), error.description));
    return folder;
}
