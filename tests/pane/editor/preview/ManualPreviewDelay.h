#pragma once

#include "pane/editor/preview/PreviewDelay.h"

#include <QList>

// The preview's wait, ended by the test (fire) instead of a timer.
class ManualPreviewDelay final : public ComVantorel_FerloPreviewDelay {
public:
    void start(int milliseconds, std::function<void()> done) override
    {
        lengths.append(milliseconds);
        done_ = std::move(done);
    }
    void stop() override { done_ = nullptr; }
    bool isPending() const override { return bool(done_); }
    void fire()
    {
        auto done = std::move(done_);
        done_ = nullptr;
        if (done)
            done();
    }
    // The length of every wait started, in order.
    QList<int> lengths;

private:
    std::function<void()> done_;
};
