#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform::ui {

// Draws the eye to a control by showing it on and off a few times (the
// cell of a grid chosen without the pointer), then runs a completion once.
// A timer drives it a phase every intervalMs; step() takes one phase by
// hand, as the timer does, so that its course can be followed without
// waiting. Ending early (finish) leaves the control off and completes.
class Flicker : public QObject {
    Q_OBJECT

public:
    // On, off, on, off, on, off.
    static constexpr int phases = 6;
    static constexpr int intervalMs = 70;

    // `show` draws the control on or off; `done` runs after the last phase.
    Flicker(std::function<void(bool on)> show, std::function<void()> done, QObject* parent = nullptr);

    // Shows the first phase (on) and starts the timer.
    void start();
    // The next phase; after the last, the control is off and `done` runs.
    void step();
    // Jumps to the end: off, and `done`.
    void finish();

    // Phases shown so far (0 before start, phases once done).
    int phase() const { return phase_; }
    bool isRunning() const { return timer_.isActive(); }

private:
    std::function<void(bool on)> show_;
    std::function<void()> done_;
    QTimer timer_;
    int phase_ = 0;
};

} // namespace platform::ui
