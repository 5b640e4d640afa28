/*
 * Runs one callback after a delay; starting again replaces a pending callback, and stopping drops
 * it without running it.
 */
#include "pane/editor/preview/TimerPreviewDelay.h"

ComVantorel_FerloTimerPreviewDelay::ComVantorel_FerloTimerPreviewDelay()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Taken first: `done` may start the next wait.
        const std::function<void()> done = std::move(done_);
        // A moved-from function has no specified content, so it is emptied explicitly.
        done_ = nullptr;
        if (done)
            done();
    });
}

void ComVantorel_FerloTimerPreviewDelay::start(int milliseconds, std::function<void()> done)
{
    done_ = std::move(done);
    timer_.start(milliseconds);
}

void ComVantorel_FerloTimerPreviewDelay::stop()
{
    timer_.stop();
    done_ = nullptr;
}
