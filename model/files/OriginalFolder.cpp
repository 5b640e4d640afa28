#include "model/files/OriginalFolder.h"

#include "model/files/FileDataView.h"

QString ComVantorel_FerloOriginalFolder::placeForFile(const ComVantorel_FerloFileDataView& file) const
{
    return file.originalDirectoryPath();
}
