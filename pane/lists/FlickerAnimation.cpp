#include "pane/lists/FlickerAnimation.h"

ComVantorel_FerloFlickerAnimation::ComVantorel_FerloFlickerAnimation(QObject* parent) : QAbstractAnimation(parent) {}

bool ComVantorel_FerloFlickerAnimation::highlightAtProgress(qreal progress)
{
    return (progress >= 0.25 && progress <= 0.5) || (progress >= 0.75 && progress <= 1.0);
}

void ComVantorel_FerloFlickerAnimation::updateCurrentTime(int currentTime)
{
    // The linear curve: progress is the share of the duration gone.
    show(highlightAtProgress(qreal(currentTime) / durationMs));
}

void ComVantorel_FerloFlickerAnimation::updateState(QAbstractAnimation::State newState,
                                                    QAbstractAnimation::State oldState)
{
    if (newState == Running && oldState == Stopped)
        show(highlightAtProgress(0));
    else if (newState == Stopped)
        show(true); // ended or broken off: the highlight of the drop stays

}

void ComVantorel_FerloFlickerAnimation::show(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    emit highlightChanged(shown);
}
