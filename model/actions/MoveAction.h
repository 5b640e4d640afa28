#pragma once

#include "model/actions/Action.h"

// "move": puts the matching file or folder into the destination folder (the
// parameter, a ComVantorel_FerloFolder, resolved per file when abstract).
// Options "replaceExisting", "throwAwayDupes" and "keepFolderStructure"
// (ComVantorel_FerloFolderTransfer). Afterwards the file data stands for the moved
// item; the move precludes continuing with later rules.
// Archived as "ComVantorel_FerloMoveAction" (older files: "FerloMoveAction"); a decoded
// action with the legacy flag set throws duplicates away.
class ComVantorel_FerloMoveAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloMoveAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("move"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool usesFolder(const ComVantorel_FerloFolder& folder) const override { return holdsFolder(folder); }
    QString formatParameterForSignature() const override { return destinationPathForSignature(); }
    bool isValid() const override { return hasValidDestination(); }
    bool precludesContinuation() const override { return true; }
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloMoveAction>(); }
};
