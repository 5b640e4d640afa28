/*
 * Shows a list of suggestions under a field and turns clicks and forwarded keys into rowChosen.
 * The owner passes rows to setRows, calls show, and sends the field's key presses to handleKey.
 * The view and its model are made by ensureView on first need, and the model belongs to the view,
 * so model_ may be used only while view_ is set. rows_ mirrors the model row for row and is what
 * tells dividers from choices. Choosing a row does not close the list; that is left to the
 * receiver of rowChosen.
 */
#include "platform/ui/CompletionPopup.h"

#include "platform/ui/TagCompletionDelegate.h"

#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QWidget>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int visibleRows = 8;

} // namespace

CompletionPopup::CompletionPopup(QWidget* field, const QString& objectName, const QString& accessibleName)
    : QObject(field), field_(field), objectName_(objectName), accessibleName_(accessibleName)
{
}

// view_ is a QPointer, so when the window has already deleted the list this deletes null, which
// does nothing.
CompletionPopup::~CompletionPopup()
{
    // The list lives in the window, which may outlive the field.
    delete view_;
}

void CompletionPopup::ensureView()
{
    if (view_)
        return;
    // A field that is itself the window cannot have the list laid beside it in a parent, so the
    // list then becomes a top-level tool tip window.
    QWidget* window = field_ && field_->window() != field_ ? field_->window() : nullptr;
    view_ = new QListView(window);
    view_->setObjectName(objectName_);
    if (!window)
        view_->setWindowFlags(Qt::ToolTip);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setUniformItemSizes(false);
    view_->setAccessibleName(accessibleName_);
    model_ = new QStandardItemModel(view_);
    view_->setModel(model_);
    view_->setItemDelegate(new TagCompletionDelegate(view_));
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!isDividerRow(index.row()))
            emit rowChosen(index.row());
    });
}

bool CompletionPopup::isDividerRow(int row) const
{
    // Rows out of range count as no divider, so callers check the range themselves.
    return row >= 0 && row < rows_.size() && rows_.at(row).divider;
}

void CompletionPopup::setRows(const QList<Row>& rows)
{
    ensureView();
    // Must be read before clear(), which drops the selection along with the rows.
    const int selected = selectedRow();
    // Set before the selection is restored, since isDividerRow has to judge the new rows.
    rows_ = rows;
    model_->clear();
    for (const Row& row : rows_) {
        auto* item = new QStandardItem(row.icon, row.text);
        item->setEditable(false);
        if (row.divider) {
            item->setText(QString());
            item->setData(true, TagCompletionDelegate::dividerRole);
            item->setFlags(Qt::NoItemFlags);
            item->setAccessibleText(QString());
        }
        model_->appendRow(item);
    }
    // The selection is kept by number, not by text: with row 2 selected, a new list of five rows
    // selects its row 2, unless that is a divider, and a list of two rows selects none.
    if (selected >= 0 && selected < model_->rowCount() && !isDividerRow(selected))
        selectRow(selected);
    place();
}

// Sizes the list to its first rows, at most visibleRows of them, and sets it under the field. Row
// heights are added singly because dividers and text rows may differ: twelve rows of 20 pixels
// give 8 * 20 = 160, plus the frame on both sides.
void CompletionPopup::place()
{
    if (!view_ || !field_)
        return;
    int height = 0;
    for (int row = 0; row < std::min(model_->rowCount(), visibleRows); ++row)
        height += view_->sizeHintForRow(row);
    const QSize size(std::max(field_->width(), 180),
                     std::max(height, field_->fontMetrics().height()) + 2 * view_->frameWidth());
    // QRect's bottom is the last row of pixels inside, so in a field 24 high it is 23 and the list
    // starts at 24.
    const QPoint below = field_->rect().bottomLeft() + QPoint(0, 1);
    QWidget* parent = view_->parentWidget();
    // A child view is placed in its parent's coordinates, a top-level one in global ones.
    view_->setGeometry(QRect(parent ? field_->mapTo(parent, below) : field_->mapToGlobal(below), size));
}

void CompletionPopup::show()
{
    ensureView();
    if (model_->rowCount() == 0)
        return close();
    // Placed again because the field may have moved or changed its width since setRows.
    place();
    view_->show();
    view_->raise();
}

void CompletionPopup::close()
{
    if (view_)
        view_->hide();
}

bool CompletionPopup::isShowing() const
{
    return view_ && view_->isVisible();
}

int CompletionPopup::selectedRow() const
{
    if (!view_ || !view_->selectionModel())
        return -1;
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CompletionPopup::selectRow(int row)
{
    ensureView();
    // Any row out of range deselects, not only -1, whereas a divider leaves the present selection
    // alone.
    if (row < 0 || row >= model_->rowCount()) {
        view_->clearSelection();
        return;
    }
    if (isDividerRow(row))
        return;
    const QModelIndex index = model_->index(row, 0);
    // Moves the current index together with the selection, so the two do not drift apart.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(index);
}

void CompletionPopup::moveSelection(int step)
{
    ensureView();
    const int count = model_->rowCount();
    if (count == 0 || step == 0)
        return;
    const int current = selectedRow();
    // Without a selection, moving down starts at the first row and moving up at the last. With
    // rows A, divider, B and A selected, a step of 1 lands on 1, the divider, and the loop goes on
    // to 2. If the result falls outside the list, the selection stays where it was.
    int next = current < 0 ? (step > 0 ? 0 : count - 1) : current + step;
    while (next >= 0 && next < count && isDividerRow(next))
        next += step > 0 ? 1 : -1;
    if (next >= 0 && next < count)
        selectRow(next);
}

// A false result means the key was not used and the field should treat it as usual. So Enter
// without a selected row, and Up or Escape with the list closed, keep their meaning in the field.
bool CompletionPopup::handleKey(QKeyEvent* event, const std::function<void()>& open)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!isShowing()) {
            if (event->key() == Qt::Key_Up)
                return false;
            // `open` replaces show() entirely, so it has to show the list itself.
            if (open)
                open();
            else
                show();
        } else {
            moveSelection(event->key() == Qt::Key_Down ? 1 : -1);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!isShowing() || selectedRow() < 0)
            return false;
        emit rowChosen(selectedRow());
        return true;
    case Qt::Key_Escape:
        if (!isShowing())
            return false;
        close();
        return true;
    default:
        return false;
    }
}

} // namespace platform::ui
