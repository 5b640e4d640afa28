#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform::ui {

// What an alert asks: a title, a text and its buttons, the first being the
// default one and the second the one that Escape presses.
struct AlertRequest {
    QString title;
    QString text;
    QStringList buttons;
};

// Puts window-modal alerts up. The answer comes to a callback with the
// index of the pressed button (-1 when none was), on a later turn of the
// event loop: the asking code never waits inside a nested loop of its own.
class AlertService {
public:
    using Answer = std::function<void(int button)>;

    virtual ~AlertService() = default;

    // `window` may be null: the alert then belongs to the whole program.
    virtual void ask(QWidget* window, const AlertRequest& request, Answer answer) = 0;
};

} // namespace platform::ui
