#pragma once

#include "model/actions/Action.h"

// The run of the move and copy actions: one algorithm, two wordings.
//
// The destination folder (resolved per file when abstract) must be
// reachable, else its path joins "Unavailable Paths" and the action fails.
// The destination check of the action base decides conflicts by the options
// "replaceExisting", "throwAwayDupes" and "keepFolderStructure"; a duplicate
// ends the chain as a success ("Stop"), a move then trashing its source. The
// transfer never replaces an item: in keep-both mode (and in the Trash) a
// name taken meanwhile makes it take the next free one. A move into the
// Trash is a trashing, with the info file that lets the user put it back; a
// copy into the Trash trashes the copy the same way (Trash::copyToTrash).
// A copy notes its target before it begins, and takes a copy that an
// earlier run of its rule noted and made as its own, through the notes the
// worker put in the run dictionary (ComVantorel_FerloCopyDestinationNotes).
class ComVantorel_FerloFolderTransfer {
public:
    enum class Kind { move, copy };
    static bool execute(const ComVantorel_FerloAction& action, Kind kind, const ComVantorel_FerloAction::FilePtr& file,
                        platform::Dictionary* runDictionary);
    // What the legacy flag meant to both kinds: throw duplicates away.
    static void upgradeLegacyOption(ComVantorel_FerloAction& action);
};
