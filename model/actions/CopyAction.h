#pragma once

#include "model/actions/Action.h"

// "copy": puts a copy of the matching file or folder into the destination folder (the
// parameter, a ComVantorel_FerloFolder, resolved per file when abstract).
// Options "replaceExisting", "throwAwayDupes" and "keepFolderStructure"
// (ComVantorel_FerloFolderTransfer). Afterwards the file data stands for the copy
// until the worker restores it after the chain (savePath).
// Archived as "ComVantorel_FerloCopyAction"; a decoded
// action with the legacy flag set throws duplicates away.
class ComVantorel_FerloCopyAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCopyAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("copy"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool usesFolder(const ComVantorel_FerloFolder& folder) const override { return holdsFolder(folder); }
    QString formatParameterForSignature() const override { return destinationPathForSignature(); }
    bool isValid() const override { return hasValidDestination(); }
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloCopyAction>(); }
};
