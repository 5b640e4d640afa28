#pragma once

#include "model/actions/Action.h"

// "unarchive": unpacks the archive (zip, tar with any compression, 7z, rar,
// and multi-part archives from any of their parts) into the folder that holds
// it, then moves the archive, with all its parts, to the Trash; the file data
// then stands for what was unpacked (the single item at the top of the
// archive, or a folder named after the archive that holds several), with a
// fresh record. Unpacking treats the archive as hostile
// (platform::ArchiveUnpacker): nothing is ever written outside the folder,
// links may not lead out of it, and the free space of the volume bounds what
// is written. A failure leaves the archive and the folder as they were. Sets
// "Track Output File" and "File Changed". Archived as
// "ComVantorel_FerloUnarchiveAction".
class ComVantorel_FerloUnarchiveAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloUnarchiveAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("unarchive"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
