#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class ComVantorel_FerloPref;
class ComVantorel_PemmetHelpTextController;
class QTimer;
class QWidget;

// The pane's help popover: one at a time, shown half a second after it is
// asked for when its control is still on screen then, never when the user
// ticked "Don't show again" for its key. Text before the first blank line
// ("\n\n") is the title. The pane owns one and answers showHelpText() and
// the popover's accessors with it.
//
// Main thread only. The popover is deleted with the pane.
class ComVantorel_FerloPrefHelpPopover final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefHelpPopover)

public:
    explicit ComVantorel_FerloPrefHelpPopover(ComVantorel_FerloPref& pref);
    ~ComVantorel_FerloPrefHelpPopover() override;

    // A popover at `rect` of `view` on `edge` (ComVantorel_PemmetHelpTextController::Edge);
    // a newer one replaces one that is waiting or shown.
    void show(const QString& text, const QRect& rect, QWidget* view, int edge, const QString& defaultsKey);
    // The delay's end: shows the waiting popover, unless its control went.
    void showPending();
    bool isPending() const;
    // The popover on screen (or waiting for its delay), none otherwise.
    ComVantorel_PemmetHelpTextController* controller() const { return controller_; }

private:
    ComVantorel_FerloPref& pref_;
    QPointer<ComVantorel_PemmetHelpTextController> controller_;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> view_;
    QRect rect_;
    int edge_ = 0;
};
