#pragma once

#include <functional>

// Waits before the sample-file preview evaluates again: the sheet re-arms it
// after every edit, so only the last edit of a burst leads to an evaluation.
// The pane uses a main-thread timer (ComVantorel_FerloTimerPreviewDelay);
// tests drive a fake one by hand.
class ComVantorel_FerloPreviewDelay {
public:
    virtual ~ComVantorel_FerloPreviewDelay() = default;
    // Replaces any pending wait by one of `milliseconds` that ends with `done`.
    virtual void start(int milliseconds, std::function<void()> done) = 0;
    // Drops a pending wait without calling its `done`.
    virtual void stop() = 0;
    virtual bool isPending() const = 0;
};
