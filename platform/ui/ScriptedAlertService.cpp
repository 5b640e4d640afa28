/*
 * Hands answers back through the event loop: ask() uses a queued button if there is one and
 * otherwise stores the callback, first in first out, for answerWaiting().
 */
#include "platform/ui/ScriptedAlertService.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::ui {

namespace {

void answerLater(AlertService::Answer answer, int button)
{
    if (!answer)
        return;
    // Queued on the application object, so the callback runs after the caller has returned and
    // does not depend on this service still existing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [answer = std::move(answer), button] { answer(button); }, Qt::QueuedConnection);
}

} // namespace

void ScriptedAlertService::ask(QWidget* window, const AlertRequest& request, Answer answer)
{
    asked_.append({window, request});
    if (answers_.empty()) {
        waiting_.push_back(std::move(answer));
        return;
    }
    const int button = answers_.front();
    answers_.pop_front();
    answerLater(std::move(answer), button);
}

void ScriptedAlertService::answerWaiting(int button)
{
    if (waiting_.empty())
        return;
    Answer answer = std::move(waiting_.front());
    waiting_.pop_front();
    answerLater(std::move(answer), button);
}

} // namespace platform::ui
