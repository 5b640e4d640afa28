#pragma once

#include "model/actions/Action.h"

// "sync": mirrors the file or folder into the destination folder (the
// parameter, a ComVantorel_FerloFolder, resolved per file when abstract) with
// rsync (ComVantorel_FerloSyncCommand): the item is created or updated there,
// and what the source no longer has is deleted there. What rsync replaces or
// deletes is kept in a new folder "<name> sync backup" in the Trash of the
// destination's volume, with its info file, so that it can be restored; the
// folder is removed again (info file and all) when nothing was backed up.
// rsync is stopped when it runs past its time-out, which is an error of the
// file like any other failure. An unreachable destination joins "Unavailable
// Paths". On success sets "Track Output File" and "Dirty". Valid while the
// folder resolves; its signature text is the folder's path. Archived as
// "ComVantorel_FerloSyncAction".
class ComVantorel_FerloSyncAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloSyncAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("sync"); }
    bool usesFolder(const ComVantorel_FerloFolder& folder) const override { return holdsFolder(folder); }
    QString formatParameterForSignature() const override { return destinationPathForSignature(); }
    bool isValid() const override { return hasValidDestination(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;

private:
    static bool runRsync(const QString& rsync, const FilePtr& file, const QString& destination,
                         platform::Dictionary* runDictionary);
};
