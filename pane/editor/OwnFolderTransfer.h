#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"

#include <QString>

// Moves and copies into the folder the rule watches: the item is already
// there, so every attempt fails ("Source and destination are the same").
// The sheet warns about them at OK and lets the user keep the rule.
class ComVantorel_FerloOwnFolderTransfer {
public:
    ComVantorel_FerloOwnFolderTransfer() = delete;

    // The warning for `rule` of `watched`, naming the folder; empty when no
    // move or copy of the rule goes into `watched` itself.
    static QString warning(const ComVantorel_FerloRule& rule, const ComVantorel_FerloFolder* watched);
};
