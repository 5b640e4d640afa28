/*
 * Turns drag events into a question to the accept block and a drop into one call of the completion
 * block. Enter and move both go through draggingUpdated, which sets the flag that paintEvent
 * reads; leave and drop clear it. Over another widget, the event filter passes that widget's drags
 * to the same handlers, so both uses answer alike.
 */
#include "pane/editor/FileDropView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

ComVantorel_FerloFileDropView::ComVantorel_FerloFileDropView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void ComVantorel_FerloFileDropView::setDragBoxInsets(const QMarginsF& insets)
{
    dragBoxInsets_ = insets;
    update();
}

QRectF ComVantorel_FerloFileDropView::dragBoxRect() const
{
    return QRectF(rect()).marginsRemoved(dragBoxInsets_);
}

QString ComVantorel_FerloFileDropView::firstFilePath(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    // Links that are not local are passed over: a web link followed by a file yields the file's
    // path.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

void ComVantorel_FerloFileDropView::setDragging(bool on)
{
    // Move events come in a stream; only a change of state repaints.
    if (isDragging_ == on)
        return;
    isDragging_ = on;
    update();
}

void ComVantorel_FerloFileDropView::paintEvent(QPaintEvent*)
{
    if (!isDragging_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), dragBoxLineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(dragBoxRect(), dragBoxCornerRadius, dragBoxCornerRadius);
}

void ComVantorel_FerloFileDropView::draggingUpdated(QDragMoveEvent* event)
{
    const QString path = firstFilePath(event->mimeData());
    if (path.isEmpty() || !acceptBlock_ || !acceptBlock_(path)) {
        setDragging(false);
        event->ignore();
        return;
    }
    setDragging(true);
    // A source that offers copy and move but proposes move is still answered with copy.
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void ComVantorel_FerloFileDropView::dragEnterEvent(QDragEnterEvent* event)
{
    draggingUpdated(event);
}

void ComVantorel_FerloFileDropView::dragMoveEvent(QDragMoveEvent* event)
{
    draggingUpdated(event);
}

void ComVantorel_FerloFileDropView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragging(false);
    event->accept();
}

void ComVantorel_FerloFileDropView::dropEvent(QDropEvent* event)
{
    // The highlight goes off first, so it doesn't linger while the completion block runs.
    setDragging(false);
    const QString path = firstFilePath(event->mimeData());
    if (!path.isEmpty() && completionBlock_)
        completionBlock_(path);
    event->accept();
}

void ComVantorel_FerloFileDropView::overlay(QWidget* covered)
{
    setParent(covered);
    // Being transparent, the view gets no drags itself; the covered widget must accept drops and
    // the filter picks them up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(covered->rect());
    covered->setAcceptDrops(true);
    covered->installEventFilter(this);
    raise();
    // setParent hides a widget, so it has to be shown again.
    show();
}

bool ComVantorel_FerloFileDropView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parentWidget())
        return QWidget::eventFilter(watched, event);
    // Drags reach the covered widget (this view lets events through); they
    // are answered here as if they had reached the view itself.
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        raise();
        return false;
    // A new child is stacked on top, so the view raises itself again. False lets the covered
    // widget handle the event too.
    case QEvent::ChildAdded:
        raise();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        draggingUpdated(static_cast<QDragMoveEvent*>(event));
        // True ends the event here, before the covered widget's own handlers.
        return true;
    case QEvent::DragLeave:
        dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
