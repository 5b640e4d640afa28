#pragma once

#include "model/files/SpecialFolder.h"

#include <memory>

// The Trash: every Trash directory of the user, kept the freedesktop.org way
// (the home Trash and one per volume, see ComVantorel_PemmetSystemInfo). Its
// places are the Trash directories' items folders ("files"), where trashed
// items lie: path() is the home Trash's, allPaths() every one's, and the
// worker walks each of them.
//
// As a destination it stands for the Trash of the handled file's own volume,
// so an action that moves a file to the Trash keeps it on its volume.
class ComVantorel_FerloTrashFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloTrashFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("trash");
    static std::shared_ptr<ComVantorel_FerloTrashFolder> make();

    // For decoding; the process's Trash comes from trashFolder().
    ComVantorel_FerloTrashFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Trash"); }
    // The home Trash's items folder, asked for on every call.
    QString path() const override;
    bool hasMultiplePaths() const override { return true; }
    QStringList allPaths() const override;
    bool isAbstractFolder() const override { return true; }
    // The folder of the Trash directory on the volume that holds the file
    // (made when missing), shown as "Trash"; none when there is none.
    Ptr concreteFolderForFile(const ComVantorel_FerloFileDataView& file) override;

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("user-trash"); }
    Ptr processFolder() const override { return trashFolder(); }
};
