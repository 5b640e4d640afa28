#pragma once

#include "platform/ui/AlertService.h"

namespace platform::ui {

// Alerts as message boxes, modal to their window and opened without a
// nested event loop. Texts are shown as they stand (never as markup); no
// button at all shows "OK". The boxes are named `objectName` for tests and
// for the window's own walk.
class MessageBoxAlertService : public AlertService {
public:
    static inline const QString objectName = QStringLiteral("KitAlert");

    void ask(QWidget* window, const AlertRequest& request, Answer answer) override;
};

} // namespace platform::ui
