#pragma once

#include "model/actions/Action.h"

// "archive": packs the file or folder into a ZIP archive beside it and moves
// the item to the Trash; the file data then stands for the archive, with a
// fresh record. An item that already is a ZIP archive (its types include
// "public.archive" and its extension is "zip") is left alone.
//
// The archive is the item's name with ".zip" appended ("Photos.zip",
// "a.txt.zip"), or the first free variant of it ("a.txt 2.zip"): an existing
// file is never replaced. It is written under a hidden name, read back
// completely, and only then named; the item goes to the Trash only after
// that, so a damaged archive never costs the original. A name that would be
// longer than a file name may be is an error. Sets "Track Output File" and
// "File Changed". Archived as "ComVantorel_FerloArchiveAction" (older files:
// "FerloArchiveAction").
class ComVantorel_FerloArchiveAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloArchiveAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("archive"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
