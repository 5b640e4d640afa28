#pragma once

#include "tests/support/TestSupport.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace ferlotest {

// The item of `menu` or of any of its submenus titled `title`; null when none is.
QAction* menuItemTitled(const QMenu& menu, const QString& title);
// The tool tip that shows when the pointer rests on `item` of `menu` (the
// menu pops up for it, if it is not up): "" when none shows.
QString toolTipShownOver(QMenu& menu, QAction* item);

// A drag with the left button, as the pointer's grab delivers it: a press at
// `from` in `widget`, two moves (as a hand moves) by `by` in all, and the
// release, each sent to `widget` even when it moves under the pointer.
void dragWithMouse(QWidget* widget, QPoint from, QPoint by);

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
                                  int minWidth = 1, const QString& screen = QStringLiteral("1024x768x24"));

// Shows `window` at the screen's top left, waits until the X server has
// drawn it and saves it as PNG at `path`; false when either failed.
bool grabWindowToFile(QWidget* window, const QString& path);

// The Tab stops of `root` that can be seen: visible, enabled widgets that
// take the focus with Tab themselves.
QSet<QWidget*> visibleTabStops(QWidget* root);
// Where Tab goes from `start`, until it comes back or `bound` steps have gone.
QSet<QWidget*> tabWalk(QWidget* start, int bound);
// Fails the calling test for each stop without an accessible name or not
// reached by Tab (`reached`, from tabWalk()).
void expectNamedAndReached(const QSet<QWidget*>& stops, const QSet<QWidget*>& reached);
// Fails the calling test for each label of `root`, visible in it and with a
// text, that assistive technology reads by another name than the text it
// shows (an accessible name set over the text); answers how many labels
// were looked at.
int expectLabelsReadAsShown(QWidget* root);

// The palettes windows are shot in: "light" (the style's own) and "dark".
const QStringList& screenshotThemes();
// The scale factors windows are shot at: "1" and "2".
const QStringList& screenshotScales();
// The Fusion style with the palette of `theme`, as the copy under Xvfb draws.
void applyScreenshotTheme(const QString& theme);
// The calling side for every scale: sets QT_SCALE_FACTOR to each of
// screenshotScales() in turn (and back afterwards), and runs
// writeScreenshotsUnderXvfb() with the paths `pathsAtScale` names, each
// image at least `minWidth` times the scale wide. A contact sheet of all
// of them is written as index.html beside the first. Answers the runs.
QList<XvfbRun> writeScreenshotsAtEachScale(const char* childVariable, const QString& gtestFilter,
                                           const std::function<QStringList(const QString&)>& pathsAtScale,
                                           int minWidth, const QString& screen);

// What a screenshot test's calling side does: writeScreenshotsAtEachScale()
// on a 1920x1200 screen (so that a doubled window fits), failing the calling
// test for every copy that did not end well. False when xvfb-run is not
// installed, for the caller to skip.
bool expectScreenshotsAtEachScale(const char* childVariable, const QString& gtestFilter,
                                  const std::function<QStringList(const QString&)>& pathsAtScale, int minWidth);

// Where the screenshots of the test programs go: build/<preset>/screens.
QString screensFolder();
// The pictures of `shots` in `area` (a folder under screensFolder()) at
// `scale`, each shot in every theme: "<area>/<shot>-<theme>-<scale>x.png",
// shot by shot.
QStringList screenshotPaths(const QString& area, const QStringList& shots, const QString& scale);
// The copy's side: draws each of `shots` in every theme at the scale the
// copy runs at (QT_SCALE_FACTOR), `writeShot` saving it at its path of
// screenshotPaths().
void writeShotsInEveryTheme(const QString& area, const QStringList& shots,
                            const std::function<void(const QString& shot, const QString& path)>& writeShot);

} // namespace ferlotest
