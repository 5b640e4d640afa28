// The pane's side of the notification sheet.
#include "pane/shell/Pref.h"

#include "pane/shell/NotificationOptionsController.h"

#include <QTimer>

void ComVantorel_FerloPref::showNotificationOptions()
{
    // One sheet at a time: a second click while it is up leaves it as it is.
    if (notificationOptionsController_)
        return;
    notificationOptionsController_ = new ComVantorel_FerloNotificationOptionsController(*this, this);
    // Dropped on the next pass of the event loop, after the sheet's own signals.
    using Controller = ComVantorel_FerloNotificationOptionsController;
    notificationOptionsController_->runWithCompletionBlock([this](Controller* done) {
        QTimer::singleShot(0, this, [controller = QPointer(done)] { delete controller; });
    });
}
