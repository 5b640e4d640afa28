#pragma once

#include "platform/ui/AlertService.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace platform::ui {

// Puts alerts up one at a time through another service: an alert asked
// while one is showing waits until that one is answered, so alerts that
// arise from one another (a change seen while the user still decides on the
// last one) queue instead of stacking. An alert whose window closed while
// it waited is answered -1 without being shown.
class SerialAlertService : public AlertService {
public:
    explicit SerialAlertService(AlertService& shown) : shown_(&shown) {}
    // Where the next alerts are shown (one already showing stays where it is).
    void setShown(AlertService& shown) { shown_ = &shown; }

    void ask(QWidget* window, const AlertRequest& request, Answer answer) override;

    bool isShowing() const { return *showing_; }
    int waitingCount() const { return int(waiting_.size()); }

private:
    struct Waiting {
        QPointer<QWidget> window;
        bool hadWindow = false;
        AlertRequest request;
        Answer answer;
    };

    void showNext();

    AlertService* shown_;
    std::deque<Waiting> waiting_;
    // Shared with the answers in flight, which may outlive this service.
    std::shared_ptr<bool> showing_ = std::make_shared<bool>(false);
};

} // namespace platform::ui
