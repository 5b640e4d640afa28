#pragma once

#include "platform/ui/ButtonCell.h"

#include <QToolButton>

// The pane's push and image buttons: a tool button that draws its label
// where its cell (ComVantorel_FerloButtonCell) puts it, and that can act on
// keyboard focus alone.
//
// With sendActionOnBecomingFirstResponder set, gaining keyboard focus (Tab,
// Backtab, a shortcut or the program moving the focus) emits clicked() at
// once, without toggling the button. A mouse press does not count, since its
// release clicks anyway, nor does the window becoming active again, which
// gives back a focus the button already had.
//
// The cell's bezel style defaults to the rounded one, whose label spans the
// whole button (a centred label stands where the style puts it); an
// unbordered (auto-raise) button's image sits a point higher and a point
// taller, as the cell says.
class ComVantorel_FerloButton : public QToolButton {
    Q_OBJECT

public:
    explicit ComVantorel_FerloButton(QWidget* parent = nullptr);

    ComVantorel_FerloButtonCell& cell() { return cell_; }
    const ComVantorel_FerloButtonCell& cell() const { return cell_; }

    bool sendActionOnBecomingFirstResponder() const { return sendActionOnBecomingFirstResponder_; }
    void setSendActionOnBecomingFirstResponder(bool on) { sendActionOnBecomingFirstResponder_ = on; }

    // Where the label is drawn now, in the button's coordinates.
    QRectF labelRect() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ComVantorel_FerloButtonCell cell_;
    bool sendActionOnBecomingFirstResponder_ = false;
};
