#include "model/files/CurrentFolder.h"

#include "model/files/FileDataView.h"

QString ComVantorel_FerloCurrentFolder::placeForFile(const ComVantorel_FerloFileDataView& file) const
{
    return file.directoryPath();
}
