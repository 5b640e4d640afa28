/*
 * Sets up a table whose rows are picked whole and dragged, and runs the drag itself. startDrag
 * takes the data for the selected rows from the model and leaves the move to the model's drop
 * handling. selectRows and selectedRow let an owner set the selection and read it back by row
 * number, for instance after rows have moved.
 */
#include "pane/editor/scripts/TokenListTableView.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>

ComVantorel_FerloTokenListTableView::ComVantorel_FerloTokenListTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setShowGrid(false);
    // Tab leaves the table for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

int ComVantorel_FerloTokenListTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    // The selection model promises no order for these rows, so the topmost is searched for.
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::min_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
               return a.row() < b.row();
           })->row();
}

void ComVantorel_FerloTokenListTableView::selectRows(int first, int count)
{
    if (!model() || !selectionModel())
        return;
    QItemSelection selection;
    // The range is cut at the last row: first 3 and count 4 in a table of 5 rows select rows 3 and
    // 4. With a negative first or nothing left in range, the call just clears the selection.
    const int last = std::min(first + count, model()->rowCount()) - 1;
    if (first >= 0 && last >= first)
        selection.select(model()->index(first, 0), model()->index(last, model()->columnCount() - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the keyboard position without disturbing the block just selected.
    if (first >= 0 && last >= first)
        selectionModel()->setCurrentIndex(model()->index(first, 0), QItemSelectionModel::NoUpdate);
}

QSize ComVantorel_FerloTokenListTableView::sizeHint() const
{
    return {260, 140};
}

void ComVantorel_FerloTokenListTableView::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    if (!model() || !selectionModel())
        return;
    QMimeData* data = model()->mimeData(selectionModel()->selectedRows());
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The resulting action is ignored: after a drop in this table, the model has already moved the
    // rows when exec returns.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}
