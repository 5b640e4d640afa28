#pragma once

#include "pane/common/pickers/FolderRelocation.h"

#include <QList>
#include <QString>

class ComVantorel_FerloRuleRowController;

// The open sheet's part in a folder moved from a folder pop-up: the rule
// sets on disk are rewritten elsewhere (ComVantorel_FerloFolderRelocation),
// and the folders the sheet's action rows hold at or below the old path
// point to the new one, each changed row showing it at once.
class ComVantorel_FerloSheetFolderRelocation {
public:
    ComVantorel_FerloSheetFolderRelocation() = delete;

    static void relocate(const QList<ComVantorel_FerloRuleRowController*>& actionRows, const QString& oldPath,
                         const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope);
};
