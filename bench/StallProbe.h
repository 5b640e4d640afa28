#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest stall of the main thread while the probe lives: a 1 ms timer
// that fires late by as long as the event loop was held.
class StallProbe {
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worstNs_ = std::max(worstNs_, since_.nsecsElapsed() - 1000000);
            since_.restart();
        });
        since_.start();
        timer_.start();
    }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    qint64 worstNs() const { return worstNs_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worstNs_ = 0;
};
