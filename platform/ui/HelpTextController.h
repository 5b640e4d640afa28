#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

// A help popover: a small frameless window beside a control with an optional
// bold title, the help text, and a "Don't show again" tick. It goes away at
// the first click outside it, at Escape and when its control's window goes,
// but takes neither the keyboard nor that click: a tip must not cost the
// user the press meant for the window (a popup's grab would swallow it).
// Ticking the box is reported through suppressionChanged so that the caller
// can remember it.
class ComVantorel_PemmetHelpTextController : public QWidget {
    Q_OBJECT
public:
    // The side of the rectangle the popover is attached to, counted as the
    // settings' edge numbers are: 0 left, 1 bottom, 2 right, 3 top.
    enum Edge { minXEdge = 0, minYEdge = 1, maxXEdge = 2, maxYEdge = 3 };
    static constexpr int gap = 6;

    // An empty `title` shows the body alone.
    ComVantorel_PemmetHelpTextController(const QString& title, const QString& body, QWidget* parent = nullptr);

    QString title() const;
    QString body() const;
    QCheckBox* suppressionBox() const { return suppressionBox_; }

    // Shows the popover next to `rect` (in `view`'s coordinates) on `edge`,
    // moved into `view`'s window (and the screen) where it would stick out:
    // a popover cut at the window's edge is unreadable in a screenshot and,
    // where windows cannot place popups freely (Wayland), on screen too.
    void showRelativeToRect(const QRect& rect, QWidget* view, Edge edge);
    // Where showRelativeToRect puts the popover's top left corner, for a popover
    // of `size` beside `globalRect`, kept within `bounds` (global coordinates).
    static QPoint placement(const QRect& globalRect, const QSize& size, Edge edge, const QRect& bounds);

signals:
    void suppressionChanged(bool suppressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* title_;
    QLabel* body_;
    QCheckBox* suppressionBox_;
};
