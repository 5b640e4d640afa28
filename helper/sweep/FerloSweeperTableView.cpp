/*
 * Turns mouse and keyboard input on the rows into signals that carry a row number, and changes no
 * entry itself. Presses on a row are handled here in place of the base class, so a choice changes
 * only through whoever receives the signals. Rows the model reports as disabled send no choice
 * signals.
 */
#include "helper/sweep/FerloSweeperTableView.h"

#include "helper/sweep/FerloSweeperTableModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

FerloSweeperTableView::FerloSweeperTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    verticalHeader()->hide();
    // Each row shows its item's folder under the name.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setHighlightSections(false);
    setAccessibleName(tr("Files related to the application"));
}

void FerloSweeperTableView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return QTableView::mousePressEvent(event);
    // Space acts on the current row, so a click has to set it here, where the base class is
    // bypassed.
    setCurrentIndex(index);
    if (!(index.flags() & Qt::ItemIsEnabled))
        return;
    // The whole cell counts as the check box, not just the drawn square.
    if (index.column() == FerloSweeperTableModel::CheckColumn)
        emit checkboxClicked(index.row(), event->modifiers() & Qt::ControlModifier);
    else
        emit rowClicked(index.row());
}

void FerloSweeperTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // A left press on a row was kept from the base class, so the release over a row is kept from
    // it too.
    if (!indexAt(event->position().toPoint()).isValid())
        QTableView::mouseReleaseEvent(event);
}

void FerloSweeperTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click of a double click flips the row back, as two clicks would.
    mousePressEvent(event);
}

void FerloSweeperTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        // On a disabled row Space does nothing, but the key is still consumed.
        if (currentIndex().flags() & Qt::ItemIsEnabled)
            emit checkboxClicked(currentIndex().row(), event->modifiers() & Qt::ControlModifier);
        return;
    }
    QTableView::keyPressEvent(event);
}

void FerloSweeperTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu menu(this);
    menu.addAction(QIcon::fromTheme(QStringLiteral("document-open-folder")), tr("Show in File Manager"), this,
                   [this, row = index.row()] { emit revealRequested(row); });
    menu.exec(event->globalPos());
}
