/*
 * Builds a read-only table whose row heights are computed here and not by the header. The delegate
 * measures wrapped text against the current column widths, so a resize measures again, and
 * updateRowHeights must also be called after rows arrive, since nothing here watches the model.
 * Double click and Return both end in rowPicked, which carries no index.
 */
#include "pane/common/pickers/PickerTableView.h"

#include "pane/common/pickers/PickerRowDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>

ComVantorel_FerloPickerTableView::ComVantorel_FerloPickerTableView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new ComVantorel_FerloPickerRowDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(true);
    setShowGrid(false);
    // Tab leaves the table for the next control; arrows move between rows.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowPicked();
    });
}

void ComVantorel_FerloPickerTableView::updateRowHeights()
{
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The tallest cell decides: if the minimum were 30 and the cells needed 20 and 45, the row
    // would get 45.
    for (int row = 0; row < model()->rowCount(); ++row) {
        int height = ComVantorel_FerloPickerRowDelegate::minimumRowHeight;
        for (int column = 0; column < model()->columnCount(); ++column)
            height = qMax(height, ComVantorel_FerloPickerRowDelegate::heightForText(
                                      option, model()->index(row, column).data().toString(), columnWidth(column)));
        setRowHeight(row, height);
    }
}

void ComVantorel_FerloPickerTableView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first so that the stretched columns have their new widths before text is
    // measured against them.
    QTableView::resizeEvent(event);
    updateRowHeights();
}

void ComVantorel_FerloPickerTableView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowPicked();
        return;
    }
    QTableView::keyPressEvent(event);
}
