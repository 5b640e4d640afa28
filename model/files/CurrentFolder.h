#pragma once

#include "model/files/AbstractFolder.h"

#include <memory>

// The folder that holds the handled file now.
class ComVantorel_FerloCurrentFolder final : public ComVantorel_FerloAbstractFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCurrentFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("current");
    static std::shared_ptr<ComVantorel_FerloCurrentFolder> make()
    {
        return std::make_shared<ComVantorel_FerloCurrentFolder>();
    }

    // For decoding; the process's folder comes from currentFolder().
    ComVantorel_FerloCurrentFolder() = default;

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("current folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("folder-open"); }
    Ptr processFolder() const override { return currentFolder(); }
    QString placeForFile(const ComVantorel_FerloFileDataView& file) const override;
};
