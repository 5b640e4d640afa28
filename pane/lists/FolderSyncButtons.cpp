/*
 * Keeps a row of real buttons in step with the rows that sync. Changes of the model and of the
 * list's geometry ask for a deferred update, while scrolling updates directly. An update collects
 * the syncing rows, makes or drops buttons until the counts match, and then dresses and places
 * each one. The lists buttons_ and rows_ run in parallel, so the same position in both means one
 * button and its row, and a click is translated through them. The event filter also moves the
 * buttons out of the way of drags.
 */
#include "pane/lists/FolderSyncButtons.h"

#include "pane/lists/FolderListDelegate.h"
#include "pane/lists/FolderListModel.h"
#include "pane/lists/ListIcons.h"
#include "platform/ui/Button.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {

using Model = ComVantorel_FerloFolderListModel;

// Room around the marker, so that the button is easier to hit than the picture.
constexpr int buttonPadding = 2;

} // namespace

ComVantorel_FerloFolderSyncButtons::ComVantorel_FerloFolderSyncButtons(QAbstractItemView* view)
    : QObject(view), view_(view), viewport_(view->viewport())
{
    // The model is read once here for the connections, so the view must have its model before this
    // object is made; a model set later would not be heard.
    QAbstractItemModel* model = view_->model();
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ComVantorel_FerloFolderSyncButtons::scheduleUpdate);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ComVantorel_FerloFolderSyncButtons::scheduleUpdate);
    connect(model, &QAbstractItemModel::modelReset, this, &ComVantorel_FerloFolderSyncButtons::scheduleUpdate);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ComVantorel_FerloFolderSyncButtons::scheduleUpdate);
    connect(model, &QAbstractItemModel::dataChanged, this, &ComVantorel_FerloFolderSyncButtons::scheduleUpdate);
    // Scrolled rows move at once, with the list.
    for (QScrollBar* bar : {view_->verticalScrollBar(), view_->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &ComVantorel_FerloFolderSyncButtons::updateButtons);
    // Both are watched: drags and pointer moves arrive at the viewport, while showing, hiding or
    // moving the list itself arrives at the view.
    view_->installEventFilter(this);
    viewport_->installEventFilter(this);
    scheduleUpdate();
}

QAbstractButton* ComVantorel_FerloFolderSyncButtons::buttonForRow(int row) const
{
    const qsizetype at = rows_.indexOf(row);
    return at < 0 ? nullptr : buttons_[at];
}

bool ComVantorel_FerloFolderSyncButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (qobject_cast<QAbstractButton*>(watched)) {
        // A drag over a button: the buttons step aside until the drag has
        // left the list, and the next move of the drag finds the row beneath.
        if (event->type() == QEvent::DragEnter) {
            // The event ends here, ignored, so that the button does not become the target of the
            // drag itself.
            letDragsThrough(true);
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // The drag left or ended, or the pointer moves about again.
    const QEvent::Type type = event->type();
    if (watched == viewport_
        && (type == QEvent::DragLeave || type == QEvent::Drop || type == QEvent::Enter || type == QEvent::HoverEnter
            || type == QEvent::HoverMove || type == QEvent::MouseMove))
        letDragsThrough(false);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        scheduleUpdate();
        break;
    default:
        break;
    }
    // The list's events are only observed, not consumed: the base filter lets them go on to the
    // list.
    return QObject::eventFilter(watched, event);
}

void ComVantorel_FerloFolderSyncButtons::letDragsThrough(bool through) const
{
    for (QAbstractButton* button : buttons_)
        button->setAttribute(Qt::WA_TransparentForMouseEvents, through);
}

void ComVantorel_FerloFolderSyncButtons::scheduleUpdate()
{
    // The list lays its rows out later too: one update after it, for a burst of changes.
    if (std::exchange(updateScheduled_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so that a change caused by the update itself can schedule
        // another one. Five changes in one turn of the event loop still lead to a single update.
        updateScheduled_ = false;
        updateButtons();
    });
}

void ComVantorel_FerloFolderSyncButtons::updateButtons()
{
    const QAbstractItemModel* model = view_->model();
    QList<int> rows;
    // With rows 1 and 3 syncing, rows becomes {1, 3} and the first button belongs to row 1. If row
    // 1 stops syncing, the last button goes and the first moves to row 3. Without a model there
    // are no rows, and all buttons go.
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Model::syncingRole).toBool())
            rows.append(row);
    const bool countChanged = rows.size() != buttons_.size();
    // Kept in order, so that a button keeps the keyboard while its folder stays in sync.
    while (buttons_.size() < rows.size())
        buttons_.append(makeButton());
    while (buttons_.size() > rows.size()) {
        // Later: this may run while the button's own click is being answered.
        QAbstractButton* gone = buttons_.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    // Set only now that there is one button per row; the loop below and the click handler index
    // both lists with the same position.
    rows_ = rows;
    for (qsizetype at = 0; at < buttons_.size(); ++at) {
        dress(buttons_[at], rows_[at]);
        place(buttons_[at], rows_[at]);
    }
    if (countChanged)
        orderForTab();
}

QAbstractButton* ComVantorel_FerloFolderSyncButtons::makeButton()
{
    auto* button = new ComVantorel_FerloButton(view_->parentWidget());
    button->setObjectName(QStringLiteral("FolderSyncButton"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    // Needed for the drag-enter event to reach the button, where the event filter answers it.
    button->setAcceptDrops(true);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        // The row is looked up at the time of the click, because updates move a button to other
        // rows. A button already taken out of the list is not found and reports nothing.
        if (const qsizetype at = buttons_.indexOf(button); at >= 0)
            emit clicked(rows_[at]);
    });
    return button;
}

void ComVantorel_FerloFolderSyncButtons::dress(QAbstractButton* button, int row) const
{
    const QModelIndex index = view_->model()->index(row, 0);
    const bool failed = !index.data(Model::statusMessageRole).toString().isEmpty();
    button->setIcon(failed ? ComVantorel_FerloListIcons::warningIcon() : ComVantorel_FerloListIcons::syncIcon());
    // Caps the icon at 16 by 16: a view icon size of 32 by 32 gives 16 by 16, while 12 by 12
    // stays.
    button->setIconSize(view_->iconSize().boundedTo(QSize(16, 16)));
    const QString tip = index.data(Model::markerToolTipRole).toString();
    // Scrolling comes through here too, so texts that are the same are not set again.
    if (button->toolTip() != tip)
        button->setToolTip(tip);
    const QString name = accessibleNameFormat().arg(index.data(Qt::DisplayRole).toString());
    if (button->accessibleName() != name)
        button->setAccessibleName(name);
}

void ComVantorel_FerloFolderSyncButtons::place(QAbstractButton* button, int row) const
{
    QWidget* viewport = view_->viewport();
    QWidget* parent = button->parentWidget();
    const QRect marker = ComVantorel_FerloFolderListDelegate::statusMarkerRect(
        view_->visualRect(view_->model()->index(row, 0)));
    // The marker is in viewport coordinates, the button in those of the parent. A 16 by 16 marker
    // at (100, 40) in the parent gives a 20 by 20 button at (98, 38). If the viewport ends after y
    // = 49, only 12 pixel rows of it are visible, and the mask becomes (0, 0, 20, 12) in the
    // button's own coordinates.
    const QRect at(viewport->mapTo(parent, marker.topLeft()) - QPoint(buttonPadding, buttonPadding),
                   marker.size() + QSize(2 * buttonPadding, 2 * buttonPadding));
    const QRect shown(viewport->mapTo(parent, QPoint(0, 0)), viewport->size());
    const QRect visible = at & shown;
    button->setGeometry(at);
    // A row scrolled half out of the list shows half a button.
    if (visible == at)
        button->clearMask();
    else if (!visible.isEmpty())
        button->setMask(QRegion(visible.translated(-at.topLeft())));
    // As siblings of the list, the buttons are not hidden along with it, nor do they stay above it
    // by themselves; hence the check here and the raise below.
    button->setVisible(!visible.isEmpty() && !view_->isHidden());
    button->raise();
}

void ComVantorel_FerloFolderSyncButtons::orderForTab() const
{
    // Builds a chain: list to first button, first to second, and so on. Without buttons the order
    // stays as it is.
    QWidget* before = view_;
    for (QAbstractButton* button : buttons_) {
        QWidget::setTabOrder(before, button);
        before = button;
    }
}
