#pragma once

#include <QString>

#include <memory>

class QMessageBox;

// The helper's error alerts (the app sweep's failures): a message with the
// program's icon, "OK" as the default button and "View Log", which opens the
// log with the user's text viewer.
class FerloAlert {
public:
    FerloAlert() = delete;

    // The alert, not yet shown.
    static std::unique_ptr<QMessageBox> alertBox(const QString& title, const QString& message);
    // Shows the alert and waits for the user; opens the log when asked to.
    static void runAlert(const QString& title, const QString& message);
};
