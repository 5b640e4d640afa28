#pragma once

#include "model/files/AliasedFolder.h"

#include <memory>

// A directory at a real path that the user chose: a watched folder or an
// action's destination. See ComVantorel_FerloAliasedFolder for how it
// follows its directory and how it archives.
//
// Valid means the place exists or may come back (its volume is not mounted);
// accessible means it can be reached now; schedulable means the worker can
// walk it now.
class ComVantorel_FerloConcreteFolder : public ComVantorel_FerloAliasedFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloConcreteFolder"); }

    // A folder for the directory at `path` (tilde expanded, made absolute,
    // links resolved), registered only in source mode. None, with *error,
    // when no identifier can be made for it.
    static std::shared_ptr<ComVantorel_FerloConcreteFolder> initWithPath(const QString& path,
                                                                         platform::Error* error = nullptr);
    // The same from an alias (the folder takes the alias's current path).
    static std::shared_ptr<ComVantorel_FerloConcreteFolder> initWithAlias(
        const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error = nullptr);

    // For decoding.
    ComVantorel_FerloConcreteFolder();
    ~ComVantorel_FerloConcreteFolder() override;

    // The override set with setDisplayName, else the directory's name.
    QString displayName() const override;
    // An override shown instead of the directory's name ("" drops it): the
    // Trash of a volume is shown as "Trash".
    void setDisplayName(const QString& name) { displayName_ = name; }

    // Also while the volume is not mounted.
    bool isValid() const override;
    bool isSchedulable() const override;
    bool isAccessible() const override;
    // The path is that of the download folder of the Safari (the system's
    // Downloads), Firefox, Chrome or Opera folder (the last three only where
    // available in this process).
    bool isBrowserDownloadFolder() const override;

    QString className() const override { return archivedClassName(); }

protected:
    bool shouldFollow(const QString& currentPath, bool aliasInaccessible) const override;
    bool holdsSuitablePlace(const QString& path) const override;
    bool alwaysRegisters() const override { return false; }
    bool isSameKind(const ComVantorel_FerloFolder& other) const override;

private:
    QString displayName_;
};
