#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class QWidget;

// The settings window's alerts: a message box with the program's icon and up
// to three buttons. With a window it is a sheet of that window (window
// modal, the event loop keeps running) and the completion gets the result
// when it closes; without one it runs modally. Result codes: 1000, 1001 and
// 1002 for the first, second and third button.
class ComVantorel_FerloAlertHelper {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloAlertHelper)

public:
    static constexpr int firstButtonReturn = 1000;
    static constexpr int secondButtonReturn = 1001;
    static constexpr int thirdButtonReturn = 1002;

    ComVantorel_FerloAlertHelper() = delete;

    // `text` is shown as it stands (never read as a format). Empty button
    // titles leave the button out; with no button at all "OK" is shown.
    // Escape, and closing the alert otherwise, answer `escapeResult` (the
    // second button unless a caller whose second button acts says otherwise).
    static void runAlertWithCompletion(const QString& title, const QString& firstButton,
                                       const QString& secondButton, const QString& thirdButton,
                                       QWidget* window, const QString& text,
                                       std::function<void(int)> completion = {},
                                       int escapeResult = secondButtonReturn);
    // The object name of the message boxes, so tests and the window find them.
    static inline const QString alertObjectName = QStringLiteral("FerloAlert");
};
