// The pane's side of the notification sheet.
#include "pane/shell/Pref.h"

#include "pane/shell/NotificationOptionsController.h"

void ComVantorel_FerloPref::showNotificationOptions()
{
    // One sheet at a time: a second click while it is up leaves it as it is.
    if (notificationOptionsController_)
        return;
    notificationOptionsController_ = new ComVantorel_FerloNotificationOptionsController(*this, this);
    notificationOptionsController_->runWithCompletionBlock(
        [](ComVantorel_FerloNotificationOptionsController* controller) { controller->deleteLater(); });
}
