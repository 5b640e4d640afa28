#pragma once

#include "model/files/AbstractFolder.h"

#include <memory>

// The folder that encloses the handled file's folder (for a file directly in "/", "/" itself).
class ComVantorel_FerloParentFolder final : public ComVantorel_FerloAbstractFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloParentFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("parent");
    static std::shared_ptr<ComVantorel_FerloParentFolder> make()
    {
        return std::make_shared<ComVantorel_FerloParentFolder>();
    }

    // For decoding; the process's folder comes from parentFolder().
    ComVantorel_FerloParentFolder() = default;

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("enclosing folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("go-up"); }
    Ptr processFolder() const override { return parentFolder(); }
    QString placeForFile(const ComVantorel_FerloFileDataView& file) const override;
};
