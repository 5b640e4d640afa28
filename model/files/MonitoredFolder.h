#pragma once

#include "model/files/AbstractFolder.h"

#include <memory>

// The watched folder that the run is processing.
class ComVantorel_FerloMonitoredFolder final : public ComVantorel_FerloAbstractFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloMonitoredFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("monitored");
    static std::shared_ptr<ComVantorel_FerloMonitoredFolder> make()
    {
        return std::make_shared<ComVantorel_FerloMonitoredFolder>();
    }

    // For decoding; the process's folder comes from monitoredFolder().
    ComVantorel_FerloMonitoredFolder() = default;

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("monitored folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("folder-visiting"); }
    Ptr processFolder() const override { return monitoredFolder(); }
    QString placeForFile(const ComVantorel_FerloFileDataView& file) const override;
};
