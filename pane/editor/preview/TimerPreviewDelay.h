#pragma once

#include "pane/editor/preview/PreviewDelay.h"

#include <QTimer>

// The preview's wait on a single-shot timer of the thread that made it.
class ComVantorel_FerloTimerPreviewDelay final : public ComVantorel_FerloPreviewDelay {
public:
    ComVantorel_FerloTimerPreviewDelay();
    void start(int milliseconds, std::function<void()> done) override;
    void stop() override;
    bool isPending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> done_;
};
