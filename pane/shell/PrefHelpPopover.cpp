/*
 * Turns a help request into a popover that waits on a single-shot timer. show() builds the
 * controller at once and keeps its place in view_, rect_ and edge_; when the timer ends,
 * showPending() checks the view and puts the popover up. controller_ and view_ are QPointers, so
 * each reads as null once its object is deleted elsewhere.
 */
#include "pane/shell/PrefHelpPopover.h"

#include "platform/ui/HelpTextController.h"
#include "pane/shell/Pref.h"
#include "platform/core/PreferenceDomain.h"

#include <QTimer>

#include <algorithm>

ComVantorel_FerloPrefHelpPopover::ComVantorel_FerloPrefHelpPopover(ComVantorel_FerloPref& pref) : pref_(pref) {}

ComVantorel_FerloPrefHelpPopover::~ComVantorel_FerloPrefHelpPopover()
{
    delete controller_;
}

void ComVantorel_FerloPrefHelpPopover::show(const QString& text, const QRect& rect, QWidget* view, int edge,
                                            const QString& defaultsKey)
{
    // A suppressed key returns before the waiting popover is touched, so that one stays.
    if (!view || pref_.domain().boolValue(defaultsKey))
        return;
    const qsizetype separator = text.indexOf(QStringLiteral("\n\n"));
    // "Rules\n\nDrag to sort" has its separator at 5: the title is "Rules" and the body starts at
    // 7. Later blank lines stay in the body.
    const QString title = separator < 0 ? QString() : text.left(separator);
    const QString body = separator < 0 ? text : text.mid(separator + 2);
    delete controller_;
    controller_ = new ComVantorel_PemmetHelpTextController(title, body, view);
    connect(controller_, &ComVantorel_PemmetHelpTextController::suppressionChanged, this,
            [this, defaultsKey](bool suppressed) {
                if (suppressed)
                    pref_.setPreferenceValue(true, defaultsKey);
            });
    view_ = view;
    rect_ = rect;
    edge_ = edge;
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &ComVantorel_FerloPrefHelpPopover::showPending);
    }
    // Starting a running timer begins the delay again.
    timer_->start(ComVantorel_FerloPref::helpTextDelayMs);
}

bool ComVantorel_FerloPrefHelpPopover::isPending() const
{
    return timer_ && timer_->isActive();
}

void ComVantorel_FerloPrefHelpPopover::showPending()
{
    // A direct call may come before the timeout, which must not follow it.
    if (timer_)
        timer_->stop();
    if (!controller_ || controller_->isVisible())
        return;
    // The control may have gone, or its page been left, during the delay.
    if (!view_ || !view_->isVisible()) {
        delete controller_;
        return;
    }
    // The edge arrives as a plain int: 7 becomes 3, -1 becomes 0.
    const auto edge = static_cast<ComVantorel_PemmetHelpTextController::Edge>(std::clamp(edge_, 0, 3));
    controller_->showRelativeToRect(rect_, view_, edge);
}
