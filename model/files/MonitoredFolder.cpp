#include "model/files/MonitoredFolder.h"

#include "model/files/FileDataView.h"

QString ComVantorel_FerloMonitoredFolder::placeForFile(const ComVantorel_FerloFileDataView& file) const
{
    return file.watchedDirectoryPath();
}
