#pragma once

#include "platform/ui/MotionSetting.h"
#include "platform/ui/PopoverPlacement.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>
#include <utility>

class QVariantAnimation;

namespace platform::ui {


// A tailed, frameless overlay inside a window that holds one content widget
// beside an anchor control. It is a child widget of the anchor's window, not
// a window of its own: the desktop may refuse to place windows, and a popup
// grab would fight nested popovers and window-modal alerts.
//
// Opening places it on the side of the anchor with room (the preferred one
// first), inside the window, with its tail on the anchor, never smaller than
// its content's minimum size (over the anchor when neither side has room;
// a window too small is asked to grow, RoomRequest); it takes the
// focus (the initial focus widget, else its first control) and keeps Tab
// inside itself. A mouse press elsewhere in the window or Escape closes it,
// and the focus goes back to the control that opened it. A popover opened
// from a control inside another one is that one's child: clicks inside the
// child leave the parent open, and closing the parent closes the child.
// It fades in and out unless its motion setting is reduced. A resizable
// popover has a grip in the corner away from its tail with which the user
// makes it larger than its content needs (never smaller, nor larger than
// the content's maximum size, which would only add blank room); each
// opening sizes it to its content again.
//
// A detachable popover can be dragged off its anchor by its frame (the room
// around its content): it then stands where it was dropped, inside the
// window, without its tail, and stays there as its content changes size
// (detached()). What a detached popover does next is its owner's to say:
// whether a press elsewhere still closes it, which group it joins. Each
// opening attaches it to its anchor again.
class Popover : public QWidget {
    Q_OBJECT

public:
    // Sent to the popover's window when the window is smaller than the
    // popover's content needs at the least (tail and margins included): a
    // window that may grow does, and the popover is then placed in it
    // whole. A window that does not stays as it is, and the content is
    // squeezed into it.
    class RoomRequest : public QEvent {
    public:
        explicit RoomRequest(QSize size) : QEvent(eventType()), size_(size) {}
        static QEvent::Type eventType();
        QSize size() const { return size_; }

    private:
        QSize size_;
    };

    static constexpr int padding = 10;
    static constexpr int fadeInMs = 150;
    static constexpr int fadeOutMs = 100;
    static constexpr int resizeMs = 200;

    // The popover lives in `inWindow`'s window and is owned by it.
    explicit Popover(QWidget* inWindow);
    ~Popover() override;

    // Takes ownership of `content`; a former content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void setInitialFocus(QWidget* widget) { initialFocus_ = widget; }
    void setPreferredSide(PopoverSide side) { preferredSide_ = side; }
    void setMotionSetting(const MotionSetting* setting) { motion_ = setting; }

    // Opens at `anchor`, pointing at `rectInAnchor` (the whole anchor when
    // empty). Opening an open popover moves it to the new anchor.
    void open(QWidget* anchor, QRect rectInAnchor = {});
    // Closes (fading out), closing child popovers first: `closing` at once,
    // `closed` once the popover is gone.
    void dismiss();

    bool isOpen() const { return open_; }
    QWidget* anchor() const { return anchor_; }
    PopoverSide side() const { return geometry_.side; }
    // The tail's tip in this widget's coordinates, on the edge facing the
    // anchor of the frame the popover stands in now (while its size
    // animates too).
    QPoint tailTip() const;
    Popover* parentPopover() const { return parentPopover_; }

    // Places the popover again, as after a change of the content's size.
    void reposition();
    // Places the popover again after its content changed size, growing or
    // shrinking to the new frame over resizeMs unless its motion setting is
    // reduced or it is not shown yet (then at once).
    void resizeToContent();
    // The running change of size (its end value is the frame it ends in);
    // null when none runs.
    QVariantAnimation* resizeAnimation() const;

    // A popover its owner lays over its anchor (so that it points at
    // nothing) is drawn without its tail; the room stays.
    void setTailShown(bool shown);
    bool isTailShown() const { return tailShown_; }

    void setDetachable(bool detachable) { detachable_ = detachable; }
    bool isDetachable() const { return detachable_; }
    bool isDetached() const { return detached_; }
    // Whether a press in the window outside the popover closes it (on by
    // default; each opening turns it on again).
    void setClosesOnOutsideClick(bool closes) { closesOnOutsideClick_ = closes; }
    bool closesOnOutsideClick() const { return closesOnOutsideClick_; }
    // The group a detached popover joined (empty for none; each opening
    // leaves its group).
    void setGroup(const QString& group) { group_ = group; }
    QString group() const { return group_; }
    // A close button ("Close") in the body's top-left corner, for popovers
    // that a press elsewhere may not close.
    void setCloseButtonShown(bool shown);
    QWidget* closeButton() const { return closeButton_; }

    void setResizable(bool resizable);
    bool isResizable() const { return resizable_; }
    // The body's size (the popover without its tail) as the user made it
    // with the grip; invalid until then and again at each opening. The
    // body never gets smaller than its content needs.
    QSize userBodySize() const { return userBodySize_; }
    void setUserBodySize(QSize size);
    // The popover's size without its tail.
    QSize bodySize() const;

signals:
    void opened();
    // Placed again beside its anchor (on opening, after a change of the
    // content's size or of the window's): an owner that moves it further
    // (over its anchor) does so again here.
    void placed();
    // Dismissed: what the popover edited is final from here on, though it
    // may still be fading out.
    void closing();
    void closed();
    // A change of size that resizeToContent animated is over: it reached
    // its end, or was cut short by a new placement (the popover then stands
    // in its new frame already). Not sent for a change made at once.
    void resizeEnded();
    // Dragged off its anchor.
    void detached();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Asks the window for room for a body of at least `least`.
    void requestRoom(QSize least);
    bool containsWidget(const QWidget* widget) const;
    // Whether `global` (screen coordinates) lies on this popover or an open child.
    bool containsPoint(const QPoint& global) const;
    void takeFocus();
    void returnFocus();
    void finishClosing();
    void fade(qreal from, qreal to, int ms, bool closing);
    void stopFade();
    // Whether a change of size was running.
    bool stopResize();
    void placeGrip();
    void placeCloseButton();
    // The margins around the content for a tail on `side`.
    void setMarginsFor(PopoverSide side);
    // Where a detached popover of `size` stands: at its top-left corner,
    // moved inside the window when it would leave it.
    QRect detachedFrame(QPoint topLeft, QSize size) const;
    QList<QWidget*> tabChain() const;

    QPointer<QWidget> content_;
    QPointer<QWidget> initialFocus_;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> focusBefore_;
    QPointer<Popover> parentPopover_;
    QList<QPointer<Popover>> children_;
    QPointer<const MotionSetting> motion_;
    QPointer<QVariantAnimation> fade_;
    QPointer<QVariantAnimation> resize_;
    QWidget* grip_ = nullptr;
    QWidget* closeButton_ = nullptr;
    QString group_;
    // The press that may drag the popover off: where it was (on the
    // screen) and where the popover stood then; no value outside a drag.
    std::optional<std::pair<QPoint, QPoint>> drag_;
    bool detachable_ = false;
    bool detached_ = false;
    bool closesOnOutsideClick_ = true;
    QSize userBodySize_;
    bool resizable_ = false;
    bool tailShown_ = true;
    QRect rectInAnchor_;
    PopoverSide preferredSide_ = PopoverSide::Below;
    PopoverGeometry geometry_;
    bool open_ = false;
};

} // namespace platform::ui
