#include "model/files/ParentFolder.h"

#include "model/files/FileDataView.h"

#include "pemmet/PathHelpers.h"

QString ComVantorel_FerloParentFolder::placeForFile(const ComVantorel_FerloFileDataView& file) const
{
    const QString directory = pemmetStandardizedPath(file.directoryPath());
    const qsizetype slash = directory.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // Removing the last component of "/" leaves "/".
    return slash == 0 ? QStringLiteral("/") : directory.left(slash);
}
