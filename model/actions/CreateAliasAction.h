#pragma once

#include "model/actions/Action.h"

// "createalias": puts an alias of the matching item (a symbolic link to its
// absolute path) into the destination folder, named like the item (with
// " alias" appended in the item's own folder; a unique name when taken,
// never replacing anything). The file data then stands for the alias, with a
// fresh record. Archived as "ComVantorel_FerloCreateAliasAction".
class ComVantorel_FerloCreateAliasAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCreateAliasAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("createalias"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool usesFolder(const ComVantorel_FerloFolder& folder) const override { return holdsFolder(folder); }
    QString formatParameterForSignature() const override { return destinationPathForSignature(); }
    bool isValid() const override { return hasValidDestination(); }

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloCreateAliasAction>(); }
};
