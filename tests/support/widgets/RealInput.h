#pragma once

#include "tests/support/TestSupport.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ferlotest {

// Real X input for tests that run on Qt's X platform under Xvfb: xdotool
// sends the pointer and key events through the X server, so they reach the
// program as a user's do (focus, popups, default buttons and all), not as
// events handed to one widget.
//
// Every call waits for xdotool to end while the event loop runs (a drag or
// a menu may run a loop of its own meanwhile). Coordinates are the widgets'
// own; they are turned into the screen's pixels, so that the calls work at
// any QT_SCALE_FACTOR.
class RealInput {
public:
    // Whether xdotool is installed.
    static bool available();

    // Runs xdotool with `commands`; false when it failed or did not end in time.
    static bool run(const QStringList& commands);

    // The middle of `widget` (or of `rect` in it), on the screen, in the
    // screen's pixels.
    static QPoint globalCentre(const QWidget* widget);
    static QPoint screenPoint(const QWidget* widget, const QPoint& inWidget);
    // Where `widget` is drawn, in the screen's pixels (as AT-SPI gives extents).
    static QRect screenRect(const QWidget* widget);

    // Commands (to be joined and run) that move the pointer to `point`, a
    // screen pixel from globalCentre()/screenPoint().
    static QStringList moveTo(const QPoint& point);
    // A press at `from`, small steps to `to`, and the release.
    static QStringList dragCommands(const QPoint& from, const QPoint& to);

    static bool click(const QPoint& point);
    static bool click(const QWidget* widget) { return click(globalCentre(widget)); }
    // Gives `widget`'s window the keyboard: the pointer goes over it, the
    // window is activated and raised; false when it did not become active.
    static bool focusWindow(QWidget* widget);
    // Types `text` into the window with the keyboard, `delayMs` between keys
    // (120 ms: a human pace).
    static bool type(const QString& text, int delayMs = 120);
    // Presses and lets go of each of `keys` in turn, in xdotool's names
    // ("Return", "Tab", "Home", "shift+Tab", "Escape").
    static bool key(const QStringList& keys, int delayMs = 120);
    static bool key(const QString& name) { return key(QStringList{name}); }

    // Runs the event loop until `done` holds; false past the generous
    // `boundMs` (a busy machine is slow, never this slow).
    static bool waitFor(const std::function<bool()>& done, int boundMs = generousWaitMs);
};

// The test's side of a real-input test: in the copy of this program that
// runs under Xvfb (told by `childVariable`), runs `cases`; in the first
// run, starts that copy limited to `gtestFilter` and fails when it fails,
// skipping when xdotool or xvfb-run is missing. `scale` is the copy's
// QT_SCALE_FACTOR ("1", "2"): a test may call this once per scale, and the
// copy at one scale runs `cases` only for its own.
void runWithRealInput(const char* childVariable, const std::function<void()>& cases, const QString& gtestFilter,
                      const QString& scale = QStringLiteral("1"));
// The scale the copy runs at ("1" in the first run).
QString realInputScale();

} // namespace ferlotest
