/*
 * Builds a grid of checkable tool buttons and turns clicks on them into toggled(index). An event
 * filter on the buttons notes pointer presses in mouseDown_ before the click is announced, and
 * takes the arrow keys to move the focus. The selection is kept nowhere but in the buttons' own
 * checked state, which the selection methods read and write directly. A flicker borrows the
 * buttons for a while: their hover goes off before it starts and comes back in its end callback.
 */
#include "platform/ui/ToggleGrid.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int cellSpacing = 2;

} // namespace

ToggleGrid::ToggleGrid(const QStringList& titles, int columns, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(cellSpacing * 2, cellSpacing, cellSpacing * 2, cellSpacing);
    layout->setHorizontalSpacing(cellSpacing);
    layout->setVerticalSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    // At least one column, since cell indexes are divided by it here and in moveFocus().
    columns_ = std::max(1, columns);
    for (const QString& title : titles) {
        auto* cell = new QToolButton(this);
        cell->setText(title);
        cell->setCheckable(true);
        cell->setAutoRaise(true);
        cell->setFont(bold);
        cell->setFocusPolicy(Qt::StrongFocus);
        cell->setAccessibleName(title);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int index = int(cells_.count());
        // Rows fill from the left: with 3 columns, index 5 goes to row 1, column 2. moveFocus()
        // counts on this order.
        layout->addWidget(cell, index / columns_, index % columns_);
        cell->installEventFilter(this);
        // clicked() comes from the user only: a click, Space on the focused button.
        connect(cell, &QToolButton::clicked, this, [this, index] {
            // Listeners ask receivedMouseDown() while the signal runs, so the flag falls only
            // afterwards.
            emit toggled(index);
            mouseDown_ = false;
        });
        cells_.append(cell);
    }
    if (!cells_.isEmpty()) {
        setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(cells_.first());
    }
}

bool ToggleGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees a release before the button does, and the button emits clicked() while
    // handling it. Hence the queued reset below: an immediate one would clear the flag before
    // toggled() goes out.
    if (event->type() == QEvent::MouseButtonPress)
        mouseDown_ = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        // A release outside the button toggles nothing: the next toggle starts afresh.
        QMetaObject::invokeMethod(this, [this] { mouseDown_ = false; }, Qt::QueuedConnection);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    return moveFocus(watched, event);
}

bool ToggleGrid::moveFocus(QObject* watched, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    const qsizetype from = cells_.indexOf(qobject_cast<QAbstractButton*>(watched));
    qsizetype step = 0;
    switch (key->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -columns_; break;
    case Qt::Key_Down: step = columns_; break;
    default: return QWidget::eventFilter(watched, event);
    }
    const qsizetype to = from + step;
    // Left from the first column and Right from the last leave the row: a
    // menu then closes or opens its submenus as it would without the grid.
    const bool leavesRow = (step == -1 && from % columns_ == 0) || (step == 1 && from % columns_ == columns_ - 1);
    // With 7 cells in 3 columns, Down from 5 gives 8 and Up from 1 gives -2, both outside. Left
    // from 3 gives 2, a cell of the row above, which only leavesRow catches.
    if (from < 0 || to < 0 || to >= cells_.count() || leavesRow)
        return QWidget::eventFilter(watched, event);
    cells_.at(to)->setFocus(Qt::TabFocusReason);
    return true;
}

QAbstractButton* ToggleGrid::keyCell() const
{
    for (QAbstractButton* cell : cells_)
        if (cell->hasFocus())
            return cell;
    return nullptr;
}

void ToggleGrid::flickerCell(int index, std::function<void()> done)
{
    if (flicker_)
        flicker_->finish();
    QAbstractButton* cell = cells_.value(index);
    // An index out of range has nothing to show, yet the caller's follow-up still runs.
    if (!cell) {
        if (done)
            done();
        return;
    }
    // The pointer resting on another button must not light it meanwhile.
    for (QAbstractButton* each : std::as_const(cells_))
        each->setAttribute(Qt::WA_Hover, false);
    auto* flicker = new Flicker([cell](bool on) { cell->setDown(on); },
                                [this, done = std::move(done)] {
                                    for (QAbstractButton* each : std::as_const(cells_))
                                        each->setAttribute(Qt::WA_Hover, true);
                                    // Deleted later, because this callback is run by the very
                                    // flicker it disposes of. The pointer is cleared before
                                    // done(), which may then start another flicker.
                                    if (flicker_)
                                        flicker_->deleteLater();
                                    flicker_ = nullptr;
                                    if (done)
                                        done();
                                },
                                this);
    flicker_ = flicker;
    flicker->start();
}

void ToggleGrid::setAccessibleNames(const QStringList& names)
{
    for (qsizetype i = 0; i < names.count() && i < cells_.count(); ++i)
        cells_.at(i)->setAccessibleName(names.at(i));
}

QList<int> ToggleGrid::selectedIndexes() const
{
    QList<int> indexes;
    for (qsizetype i = 0; i < cells_.count(); ++i)
        if (cells_.at(i)->isChecked())
            indexes.append(int(i));
    return indexes;
}

void ToggleGrid::setSelectedIndexes(const QList<int>& indexes)
{
    // setChecked() does not emit clicked(), so nothing is announced from here.
    for (qsizetype i = 0; i < cells_.count(); ++i)
        cells_.at(i)->setChecked(indexes.contains(int(i)));
}

} // namespace platform::ui
