#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ferlotest {

// Runs the event loop until `done` holds; false past `boundMs`, so that a
// hang fails the test instead of stalling the run.
bool processEventsUntil(const std::function<bool()>& done, int boundMs = 30000);

// Screenshot tests draw on a real X server: the test program runs itself
// again under xvfb-run, with `childVariable` set so that the copy knows to
// draw, on Qt's X platform, limited to the tests of `gtestFilter`; the
// calling test waits for it. The screenshot folder exists before the copy
// starts.
struct XvfbRun {
    bool available = false; // xvfb-run is installed
    bool succeeded = false; // the copy ended with status 0 in time
    QString output;         // what the copy printed
};
XvfbRun runThisProgramUnderXvfb(const char* childVariable, const QString& gtestFilter,
                                const QString& screen = QStringLiteral("1024x768x24"));

// The calling side of a screenshot test: removes the pictures at `paths`,
// runs the copy (runThisProgramUnderXvfb) and checks that it wrote each as
// an image at least `minWidth` wide; a missing or narrow one fails the run,
// named in its output.
XvfbRun writeScreenshotsUnderXvfb(const char* childVariable, const QString& gtestFilter, const QStringList& paths,
                                  int minWidth = 1);

// The pictures of a window at several scales: the copy runs once per scale
// (QT_SCALE_FACTOR) on a 1920x1200 screen, so that a doubled window fits;
// `pathsAt(scale)` names the pictures it writes at that scale, each at least
// `minWidth` times the scale wide. An index.html contact sheet titled
// `title` beside the pictures lists them all. Answers what went wrong, one
// line a failure; empty when every picture was written.
QStringList writeScreenshotsAtScales(const char* childVariable, const QString& gtestFilter,
                                     const QStringList& scales,
                                     const std::function<QStringList(const QString& scale)>& pathsAt, int minWidth,
                                     const QString& title);

// Shows `window` at the screen's top left, waits until the X server has
// drawn it and saves it as PNG at `path`; false when either failed.
bool grabWindowToFile(QWidget* window, const QString& path);

// Where the screenshots of the test programs go: build/<preset>/screens.
QString screensFolder();

} // namespace ferlotest
