#pragma once

#include "platform/ui/AlertService.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <deque>

namespace platform::ui {

// Stands in for the alerts in tests: records what was asked and answers
// from a queue of button indexes, on a later turn of the event loop like
// the real alerts. An alert asked with the queue empty waits until
// answerWaiting gives its answer.
class ScriptedAlertService : public AlertService {
public:
    struct Asked {
        QPointer<QWidget> window;
        AlertRequest request;
    };

    void queueAnswer(int button) { answers_.push_back(button); }
    void ask(QWidget* window, const AlertRequest& request, Answer answer) override;

    const QList<Asked>& asked() const { return asked_; }
    int waitingCount() const { return int(waiting_.size()); }
    // Answers the oldest waiting alert, on a later turn of the event loop.
    void answerWaiting(int button);

private:
    QList<Asked> asked_;
    std::deque<int> answers_;
    std::deque<Answer> waiting_;
};

} // namespace platform::ui
