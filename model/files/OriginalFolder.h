#pragma once

#include "model/files/AbstractFolder.h"

#include <memory>

// The folder that held the handled file when the run first saw it (before an earlier action of the run moved it).
class ComVantorel_FerloOriginalFolder final : public ComVantorel_FerloAbstractFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOriginalFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("original");
    static std::shared_ptr<ComVantorel_FerloOriginalFolder> make()
    {
        return std::make_shared<ComVantorel_FerloOriginalFolder>();
    }

    // For decoding; the process's folder comes from originalFolder().
    ComVantorel_FerloOriginalFolder() = default;

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("original folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("folder-open"); }
    Ptr processFolder() const override { return originalFolder(); }
    QString placeForFile(const ComVantorel_FerloFileDataView& file) const override;
};
