/*
 * Sets up a read-only table in which one whole row is selected at a time, and copies that row's
 * value. A key press matching the platform's Copy shortcut goes to copyCurrentValue(), which takes
 * its text from currentValueText(); other keys keep QTableView's handling.
 */
#include "pane/preview/FileInfoTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

ComVantorel_FerloFileInfoTableView::ComVantorel_FerloFileInfoTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setTextElideMode(Qt::ElideMiddle);
    verticalHeader()->hide();
    // One line a row, whatever the value's length: the whole value is in the
    // tip and is what Copy takes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setStretchLastSection(true);
    setAccessibleName(tr("File attributes"));
}

QString ComVantorel_FerloFileInfoTableView::currentValueText() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    // Column 1 is read whichever cell is current, and under the accessible text role, so eliding
    // on screen does not shorten the result.
    return current.siblingAtColumn(1).data(Qt::AccessibleTextRole).toString();
}

void ComVantorel_FerloFileInfoTableView::copyCurrentValue() const
{
    // An empty value leaves the clipboard as it was.
    if (const QString text = currentValueText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ComVantorel_FerloFileInfoTableView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copyCurrentValue();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
