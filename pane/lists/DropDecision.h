#pragma once

#include <QList>
#include <Qt>

// The decisions of drag and drop in the folder and rule lists, without
// widgets: where a drop lands, whether it moves or copies, and whether the
// rules it brings stay switched on.
//
// Drops always land between rows ("above" a row; the row count for the
// end): a drop on a row's lower half lands below it. What the user asked
// for comes from the keys held at the drop (Intent): Control asks for a
// copy and Shift for a move, as in the file managers; with neither, a drag
// within a list moves and a drag of rules to another folder copies.
class ComVantorel_FerloDropDecision {
public:
    enum class Intent { unspecified, copy, move };

    ComVantorel_FerloDropDecision() = delete;

    static Intent intentForModifiers(Qt::KeyboardModifiers modifiers);

    // The row a drop lands above: `row`, or the next one from the middle of
    // the row down (`pastMiddle`); no row under the cursor is the end.
    static int dropAboveRow(int row, bool pastMiddle, int rowCount);

    // Reordering folders: none where the folder would stay in place.
    static Qt::DropAction folderReorder(int draggedRow, int targetRow);

    // Rules dropped on a folder row: never on their own folder's row.
    static Qt::DropAction rulesOnFolderRow(int sourceRow, int targetRow, Intent intent);

    // Rules dropped into the rule list above visible row `targetRow`.
    // `sameFolder`: they come from the folder shown; `draggedRows`, their
    // visible rows, and `contiguous`, whether their real indexes are. A drop
    // inside a contiguous dragged block changes nothing and is refused.
    static Qt::DropAction rulesInRuleList(bool sameFolder, const QList<int>& draggedRows, bool contiguous,
                                          int targetRow, Intent intent);

    // The real index a drop above visible row `row` inserts at, from the
    // real indexes of the visible rows (ascending).
    static int insertionIndex(const QList<int>& visibleRealIndexes, int row);
    // A moved block's insertion index once the block has left the list.
    static int indexAfterRemoving(const QList<int>& removed, int index);

    static bool isContiguous(const QList<int>& ascending);

    // Where rules were dropped: among the rules of the list, or on a folder's
    // row (the rules then join the end of that folder's list).
    enum class Route { ruleList, folderRow };

    // Whether a dropped rule arrives switched on. Rules dropped on a folder's
    // row, moved or copied, keep their switches: the user sent them to that
    // folder as they are. In the rule list a moved rule keeps its switch only
    // within its own folder (one that came through an opened folder row waits
    // for the user there), and copies are new rules that start off.
    static bool activeAfterDrop(Route route, bool sameFolder, Qt::DropAction action, bool wasActive);
};
