/*
 * Switches a control on and off through a callback, one phase per timer tick, with phase_ as the
 * only progress kept. start takes the first phase at once, and finish runs the remaining ones
 * without waiting, through the same step.
 */
#include "platform/ui/Flicker.h"

#include <utility>

namespace platform::ui {

Flicker::Flicker(std::function<void(bool on)> show, std::function<void()> done, QObject* parent)
    : QObject(parent), show_(std::move(show)), done_(std::move(done))
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Flicker::step);
}

void Flicker::start()
{
    phase_ = 0;
    step();
    if (phase_ < phases)
        timer_.start();
}

void Flicker::step()
{
    if (phase_ >= phases)
        return;
    ++phase_;
    // Odd phases on, even ones off: the last leaves the control off.
    if (show_)
        show_(phase_ % 2 == 1);
    if (phase_ < phases)
        return;
    timer_.stop();
    // done_ is emptied before the call, so the completion runs once even if the callback starts
    // the flicker again.
    if (std::function<void()> done = std::exchange(done_, nullptr))
        done();
}

void Flicker::finish()
{
    while (phase_ < phases)
        step();
}

} // namespace platform::ui
