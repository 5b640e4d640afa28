/*
 * Keeps a queue in front of another alert service; ask() and the wrapped answer callback both
 * drive showNext(), and the shared showing flag holds new alerts back while one is up.
 */
#include "platform/ui/SerialAlertService.h"

namespace platform::ui {

void SerialAlertService::ask(QWidget* window, const AlertRequest& request, Answer answer)
{
    waiting_.push_back({window, window != nullptr, request, std::move(answer)});
    if (!*showing_)
        showNext();
}

void SerialAlertService::showNext()
{
    while (!waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        // A QPointer turns null when its widget is destroyed; hadWindow tells that apart from an
        // alert asked without a window.
        if (next.hadWindow && !next.window) {
            if (next.answer)
                next.answer(-1);
            continue;
        }
        *showing_ = true;
        // Tells the callback whether "this" still exists; the asker's own answer runs either way.
        std::weak_ptr<bool> alive = showing_;
        shown_->ask(next.window, next.request, [this, alive, answer = std::move(next.answer)](int button) {
            const auto showing = alive.lock();
            if (showing)
                *showing = false;
            if (answer)
                answer(button);
            // The answer may have asked again; otherwise the next waiting one shows.
            if (showing && !*showing)
                showNext();
        });
        return;
    }
}

} // namespace platform::ui
