/*
 * Pure functions on row numbers, real indexes and held keys, with no state between calls. A drop
 * typically turns keys into an intent and the cursor's row into a target row, then asks for the
 * action, where Qt::IgnoreAction means refused. Visible rows and real indexes differ when rules
 * are hidden, and insertionIndex() converts between them.
 */
#include "pane/lists/DropDecision.h"

#include <algorithm>

ComVantorel_FerloDropDecision::Intent ComVantorel_FerloDropDecision::intentForModifiers(Qt::KeyboardModifiers modifiers)
{
    // Tested first, so Control and Shift together copy.
    if (modifiers.testFlag(Qt::ControlModifier))
        return Intent::copy;
    if (modifiers.testFlag(Qt::ShiftModifier))
        return Intent::move;
    return Intent::unspecified;
}

int ComVantorel_FerloDropDecision::dropAboveRow(int row, bool pastMiddle, int rowCount)
{
    if (row < 0 || row >= rowCount)
        return rowCount;
    // In a list of 5, the lower half of row 2 gives 3, and that of row 4 gives 5, the end.
    return pastMiddle ? row + 1 : row;
}

Qt::DropAction ComVantorel_FerloDropDecision::folderReorder(int draggedRow, int targetRow)
{
    // Dragging row 2, targets 2 and 3 both leave it where it is; target 4 puts it after the old
    // row 3.
    if (draggedRow < 0 || targetRow < 0 || targetRow == draggedRow || targetRow == draggedRow + 1)
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

Qt::DropAction ComVantorel_FerloDropDecision::rulesOnFolderRow(int sourceRow, int targetRow, Intent intent)
{
    if (targetRow < 0 || targetRow == sourceRow)
        return Qt::IgnoreAction;
    return intent == Intent::move ? Qt::MoveAction : Qt::CopyAction;
}

Qt::DropAction ComVantorel_FerloDropDecision::rulesInRuleList(bool sameFolder, const QList<int>& draggedRows,
                                                              bool contiguous, int targetRow, Intent intent)
{
    if (!sameFolder)
        return intent == Intent::move ? Qt::MoveAction : Qt::CopyAction;
    // For dragged rows 3, 4 and 5, targets 4 and 5 are refused, even for a copy; 3 and 6 at the
    // edges are not.
    if (contiguous && draggedRows.contains(targetRow) && draggedRows.contains(targetRow - 1))
        return Qt::IgnoreAction;
    return intent == Intent::copy ? Qt::CopyAction : Qt::MoveAction;
}

int ComVantorel_FerloDropDecision::insertionIndex(const QList<int>& visibleRealIndexes, int row)
{
    if (visibleRealIndexes.isEmpty())
        return 0;
    // For visible indexes 1, 4 and 6, row 1 gives 4 and the end gives 7, just after the last
    // visible rule even if hidden ones follow.
    if (row < 0 || row >= visibleRealIndexes.size())
        return visibleRealIndexes.last() + 1;
    return visibleRealIndexes[row];
}

int ComVantorel_FerloDropDecision::indexAfterRemoving(const QList<int>& removed, int index)
{
    // Removing 1, 2 and 6 turns index 5 into 3, as two of them lay before it.
    return index - int(std::count_if(removed.begin(), removed.end(), [index](int real) { return real < index; }));
}

bool ComVantorel_FerloDropDecision::isContiguous(const QList<int>& ascending)
{
    // Needs ascending indexes without duplicates: 3, 4, 5 passes because 5 - 3 equals 3 - 1.
    return !ascending.isEmpty() && ascending.last() - ascending.first() == ascending.size() - 1;
}

bool ComVantorel_FerloDropDecision::activeAfterDrop(Route route, bool sameFolder, Qt::DropAction action,
                                                    bool wasActive)
{
    if (route == Route::folderRow)
        return wasActive;
    return action == Qt::MoveAction && sameFolder && wasActive;
}
