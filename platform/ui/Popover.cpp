#include "platform/ui/Popover.h"

#include "platform/ui/MotionSetting.h"
#include "platform/ui/PopoverResizeGrip.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace platform::ui {

namespace {

Popover* popoverAround(QWidget* widget)
{
    for (QWidget* walk = widget; walk && !walk->isWindow(); walk = walk->parentWidget()) {
        if (auto* popover = qobject_cast<Popover*>(walk))
            return popover;
    }
    return nullptr;
}

bool canTakeFocus(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

QRect bodyRect(QRect whole, PopoverSide side)
{
    const int tail = PopoverPlacement::tailLength;
    switch (side) {
    case PopoverSide::Below: return whole.adjusted(0, tail, 0, 0);
    case PopoverSide::Above: return whole.adjusted(0, 0, 0, -tail);
    case PopoverSide::Right: return whole.adjusted(tail, 0, 0, 0);
    case PopoverSide::Left: return whole.adjusted(0, 0, -tail, 0);
    }
    return whole;
}

QPainterPath outline(QRectF body, PopoverSide side, QPointF tip)
{
    QPainterPath path;
    path.addRoundedRect(body, PopoverPlacement::cornerRadius, PopoverPlacement::cornerRadius);
    const qreal half = PopoverPlacement::tailHalfWidth;
    const bool vertical = side == PopoverSide::Below || side == PopoverSide::Above;
    const qreal baseY = side == PopoverSide::Below ? body.top() + 1 : body.bottom() - 1;
    const qreal baseX = side == PopoverSide::Right ? body.left() + 1 : body.right() - 1;
    QPolygonF tail;
    if (vertical)
        tail << QPointF(tip.x() - half, baseY) << tip << QPointF(tip.x() + half, baseY);
    else
        tail << QPointF(baseX, tip.y() - half) << tip << QPointF(baseX, tip.y() + half);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

// The close button's room above the content.
constexpr int closeButtonSize = 16;
constexpr int closeButtonInset = 4;

} // namespace

Popover::Popover(QWidget* inWindow) : QWidget(inWindow->window())
{
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popover's size is the placement's to decide: it may have to be
    // smaller than its content wants to stay inside the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    hide();
}

Popover::~Popover()
{
    if (open_)
        qApp->removeEventFilter(this);
}

void Popover::setContent(QWidget* content)
{
    delete content_;
    content_ = content;
    if (content)
        layout()->addWidget(content);
    if (open_)
        reposition();
}

void Popover::open(QWidget* anchor, QRect rectInAnchor)
{
    anchor_ = anchor;
    rectInAnchor_ = rectInAnchor;
    parentPopover_ = popoverAround(anchor);
    if (parentPopover_ && !parentPopover_->children_.contains(this))
        parentPopover_->children_.append(this);
    stopFade();
    // Each opening attaches again: on its anchor, in no group, closed by a
    // press elsewhere.
    detached_ = false;
    drag_.reset();
    group_.clear();
    closesOnOutsideClick_ = true;
    if (!open_) {
        userBodySize_ = QSize();
        focusBefore_ = QApplication::focusWidget();
        open_ = true;
        qApp->installEventFilter(this);
    }
    reposition();
    show();
    raise();
    if (MotionSetting::animates(motion_))
        fade(0.0, 1.0, fadeInMs, false);
    takeFocus();
    emit opened();
}

void Popover::dismiss()
{
    if (!open_)
        return;
    for (const QPointer<Popover>& child : std::as_const(children_)) {
        if (child)
            child->dismiss();
    }
    children_.clear();
    open_ = false;
    qApp->removeEventFilter(this);
    returnFocus();
    emit closing();
    if (MotionSetting::animates(motion_))
        fade(1.0, 0.0, fadeOutMs, true);
    else
        finishClosing();
}

void Popover::reposition()
{
    if (!anchor_)
        return;
    // A change of size cut short ends here, but is told only once the
    // popover stands in its new frame: a listener that lays out the content
    // again must not do so in the frame being left.
    const bool resizeCutShort = stopResize();
    QWidget* window = parentWidget();
    const QRect inAnchor = rectInAnchor_.isEmpty() ? anchor_->rect() : rectInAnchor_;
    // The room around the content: the padding and the close button's row.
    const QSize around(2 * padding, 2 * padding + (closeButton_ ? closeButtonSize : 0));
    QSize body = around;
    QSize least = around;
    // Room beyond what the content can take would only stay blank.
    QSize most(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (content_) {
        // As a layout reads them: a minimum size set on the content stands
        // over its hint (a scroll area's hint counts its scroll bars in).
        QSize minimum = content_->minimumSizeHint().boundedTo(content_->maximumSize());
        if (content_->minimumWidth() > 0)
            minimum.setWidth(content_->minimumWidth());
        if (content_->minimumHeight() > 0)
            minimum.setHeight(content_->minimumHeight());
        minimum = minimum.expandedTo(QSize(0, 0));
        const QSize maximum = content_->maximumSize().expandedTo(minimum);
        body += content_->sizeHint().expandedTo(minimum).boundedTo(maximum);
        least += minimum;
        most = most.boundedTo(maximum + around);
    }
    // Made larger by hand, but never smaller than the content needs nor
    // larger than it can be.
    if (resizable_ && userBodySize_.isValid())
        body = body.expandedTo(userBodySize_.boundedTo(most));
    requestRoom(least);
    // Read after the window had its say: growing, it may have moved the anchor.
    const QRect anchorRect(anchor_->mapTo(window, inAnchor.topLeft()), inAnchor.size());
    geometry_ = PopoverPlacement::place(body, anchorRect, window->rect(), preferredSide_, least);
    if (detached_) {
        // Dropped where the user wanted it: it grows or shrinks from there.
        const QRect frame = detachedFrame(geometry().topLeft(), geometry_.frame.size());
        geometry_.tailTip += frame.topLeft() - geometry_.frame.topLeft();
        geometry_.frame = frame;
    }
    setMarginsFor(geometry_.side);
    setGeometry(geometry_.frame);
    placeGrip();
    placeCloseButton();
    update();
    emit placed();
    if (resizeCutShort)
        emit resizeEnded();
}

void Popover::resizeToContent()
{
    if (!open_ || !anchor_)
        return;
    const QRect from = geometry();
    reposition();
    // Read after the owners moved it on `placed`.
    const QRect to = geometry();
    if (!isVisible() || from == to || !MotionSetting::animates(motion_))
        return;
    setGeometry(from);
    resize_ = new QVariantAnimation(this);
    resize_->setStartValue(from);
    resize_->setEndValue(to);
    resize_->setDuration(resizeMs);
    resize_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(resize_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setGeometry(value.toRect());
        placeGrip();
        placeCloseButton();
        // A frame that only moves keeps its pixels: the tail must be drawn again.
        update();
    });
    connect(resize_, &QVariantAnimation::finished, this, [this] {
        if (resize_)
            resize_->deleteLater();
        resize_ = nullptr;
        emit resizeEnded();
    });
    resize_->start();
}

// Aimed where the placement put the tip: the frame it ends in has the tip
// there, a frame on its way has it on its own edge, as near as it reaches.
QPoint Popover::tailTip() const
{
    return PopoverPlacement::tailTip(geometry(), geometry_.side, geometry_.tailTip) - pos();
}

QVariantAnimation* Popover::resizeAnimation() const
{
    return resize_;
}

bool Popover::stopResize()
{
    if (!resize_)
        return false;
    QVariantAnimation* animation = resize_;
    resize_ = nullptr;
    animation->stop();
    animation->deleteLater();
    return true;
}

void Popover::setResizable(bool resizable)
{
    resizable_ = resizable;
    if (resizable && !grip_)
        grip_ = new PopoverResizeGrip(this);
    if (grip_)
        grip_->setVisible(resizable);
    if (!resizable)
        userBodySize_ = QSize();
    placeGrip();
}

void Popover::setUserBodySize(QSize size)
{
    userBodySize_ = size;
    reposition();
}

QSize Popover::bodySize() const
{
    return bodyRect(rect(), geometry_.side).size();
}

void Popover::placeGrip()
{
    if (!grip_ || !resizable_)
        return;
    const QRect body = bodyRect(rect(), geometry_.side);
    const QSize size = grip_->size();
    // In the body's corner away from the tail, inside its rounded edge.
    const int inset = PopoverPlacement::cornerRadius / 4 + 1;
    const bool top = geometry_.side == PopoverSide::Above;
    const bool left = geometry_.side == PopoverSide::Left;
    const int x = left ? body.left() + inset : body.right() - inset - size.width() + 1;
    const int y = top ? body.top() + inset : body.bottom() - inset - size.height() + 1;
    grip_->move(x, y);
    grip_->raise();
}

void Popover::setMarginsFor(PopoverSide side)
{
    const int tail = PopoverPlacement::tailLength;
    const int top = padding + (side == PopoverSide::Below ? tail : 0) + (closeButton_ ? closeButtonSize : 0);
    setContentsMargins(padding + (side == PopoverSide::Right ? tail : 0), top,
                       padding + (side == PopoverSide::Left ? tail : 0), padding + (side == PopoverSide::Above ? tail : 0));
}

void Popover::setCloseButtonShown(bool shown)
{
    if (shown == (closeButton_ != nullptr))
        return;
    if (shown) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("popoverClose"));
        button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        button->setAutoRaise(true);
        button->setFixedSize(closeButtonSize, closeButtonSize);
        button->setAccessibleName(tr("Close"));
        button->setToolTip(tr("Close"));
        connect(button, &QToolButton::clicked, this, &Popover::dismiss);
        closeButton_ = button;
    } else {
        delete closeButton_;
        closeButton_ = nullptr;
    }
    if (open_)
        reposition();
}

void Popover::placeCloseButton()
{
    if (!closeButton_)
        return;
    const QRect body = bodyRect(rect(), geometry_.side);
    closeButton_->move(body.topLeft() + QPoint(closeButtonInset, closeButtonInset));
    closeButton_->raise();
}

QRect Popover::detachedFrame(QPoint topLeft, QSize size) const
{
    const QRect room = parentWidget()->rect();
    QRect frame(topLeft, size);
    // A popover larger than the window keeps its top-left corner in it.
    frame.moveLeft(qMax(room.left(), qMin(frame.left(), room.right() + 1 - frame.width())));
    frame.moveTop(qMax(room.top(), qMin(frame.top(), room.bottom() + 1 - frame.height())));
    return frame;
}

void Popover::mousePressEvent(QMouseEvent* event)
{
    if (!detachable_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_.emplace(event->globalPosition().toPoint(), pos());
    event->accept();
}

void Popover::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->globalPosition().toPoint() - drag_->first;
    if (!detached_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    const QRect frame = detachedFrame(drag_->second + moved, size());
    geometry_.tailTip += frame.topLeft() - geometry_.frame.topLeft();
    geometry_.frame = frame;
    setGeometry(frame);
    if (!detached_) {
        detached_ = true;
        stopResize();
        update();
        emit detached();
    }
}

void Popover::mouseReleaseEvent(QMouseEvent* event)
{
    if (!drag_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    drag_.reset();
    event->accept();
}

QEvent::Type Popover::RoomRequest::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void Popover::requestRoom(QSize least)
{
    QWidget* window = parentWidget();
    const int around = 2 * PopoverPlacement::margin + PopoverPlacement::tailLength;
    const QSize needed = least + QSize(around, around);
    if (window->width() >= needed.width() && window->height() >= needed.height())
        return;
    RoomRequest request(needed);
    QCoreApplication::sendEvent(window, &request);
}

bool Popover::event(QEvent* event)
{
    // Escape belongs to the popover before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (!open_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // A press that no control inside takes (on a label, on empty room)
        // travels on to the window: where it is decides, not who hears it.
        auto* widget = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (closesOnOutsideClick_ && widget && widget->window() == window() && !containsWidget(widget)
            && !containsPoint(at))
            dismiss();
    } else if (event->type() == QEvent::Resize && watched == parentWidget()) {
        reposition();
    }
    return false;
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(bodyRect(rect(), geometry_.side)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.35f);
    painter.setPen(QPen(line, 1.0));
    painter.setBrush(palette().color(QPalette::Window));
    if (!tailShown_ || detached_) {
        painter.drawRoundedRect(body, PopoverPlacement::cornerRadius, PopoverPlacement::cornerRadius);
        return;
    }
    painter.drawPath(outline(body, geometry_.side, QPointF(tailTip()) + QPointF(0.5, 0.5)));
}

void Popover::setTailShown(bool shown)
{
    tailShown_ = shown;
    update();
}

bool Popover::focusNextPrevChild(bool next)
{
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty())
        return true;
    const int count = int(chain.size());
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : -1) + count) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Popover::containsWidget(const QWidget* widget) const
{
    if (widget == this || isAncestorOf(widget))
        return true;
    for (const QPointer<Popover>& child : children_) {
        if (child && child->isOpen() && child->containsWidget(widget))
            return true;
    }
    return false;
}

bool Popover::containsPoint(const QPoint& global) const
{
    if (isVisible() && rect().contains(mapFromGlobal(global)))
        return true;
    for (const QPointer<Popover>& child : children_) {
        if (child && child->isOpen() && child->containsPoint(global))
            return true;
    }
    return false;
}

QList<QWidget*> Popover::tabChain() const
{
    QList<QWidget*> chain;
    for (QWidget* walk = nextInFocusChain(); walk && walk != this; walk = walk->nextInFocusChain()) {
        if (isAncestorOf(walk) && walk->isVisible() && walk->isEnabled() && (walk->focusPolicy() & Qt::TabFocus)
            && !walk->focusProxy())
            chain.append(walk);
    }
    return chain;
}

void Popover::takeFocus()
{
    if (canTakeFocus(initialFocus_)) {
        initialFocus_->setFocus(Qt::PopupFocusReason);
        return;
    }
    const QList<QWidget*> chain = tabChain();
    QWidget* target = chain.isEmpty() ? this : chain.first();
    target->setFocus(Qt::PopupFocusReason);
}

// The focus goes back only when it is still inside the popover: a click that
// closed it may have put it on another control on purpose.
void Popover::returnFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        return;
    QWidget* target = canTakeFocus(anchor_) ? anchor_.data() : focusBefore_.data();
    if (canTakeFocus(target))
        target->setFocus(Qt::PopupFocusReason);
    else if (focus)
        focus->clearFocus();
}

void Popover::finishClosing()
{
    stopFade();
    hide();
    emit closed();
}

void Popover::fade(qreal from, qreal to, int ms, bool closing)
{
    stopFade();
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(from);
    setGraphicsEffect(effect);
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(from);
    fade_->setEndValue(to);
    fade_->setDuration(ms);
    connect(fade_, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    connect(fade_, &QVariantAnimation::finished, this, [this, closing] {
        if (closing)
            finishClosing();
        else
            stopFade();
    });
    fade_->start();
}

void Popover::stopFade()
{
    if (fade_) {
        QVariantAnimation* animation = fade_;
        fade_ = nullptr;
        animation->stop();
        animation->deleteLater();
    }
    setGraphicsEffect(nullptr);
}

} // namespace platform::ui
