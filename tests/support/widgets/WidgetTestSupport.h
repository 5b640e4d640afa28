#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ferlotest {

// Runs the event loop until `done` holds; false past `boundMs`, so that a
// hang fails the test instead of stalling the run.
bool processEventsUntil(const std::function<bool()>& done, int boundMs = 30000);

// Screenshot tests run a copy of their own program on a real X server
// (xvfb-run), so that the windows are drawn as a desktop draws them:
// the copy sees `childVariable` set and writes the pictures; the calling
// test waits for it. Answers what went wrong, empty when the copy passed;
// *skipped tells that xvfb-run is not installed.
QString runUnderXvfb(const char* childVariable, const QString& gtestFilter, bool* skipped);

// Shows `window` at the screen's top left, waits until the X server has
// drawn it and saves it as PNG at `path`; false when either failed.
bool grabWindowToFile(QWidget* window, const QString& path);

// Where the screenshots of the test programs go: build/<preset>/screens.
QString screensFolder();

} // namespace ferlotest
