/*
 * Runs the test program again under xvfb-run to take screenshots, and offers helpers that inspect
 * menus, Tab order, drags and labels inside one process. On the calling side,
 * expectScreenshotsAtEachScale() goes through writeScreenshotsAtEachScale() and
 * writeScreenshotsUnderXvfb() down to runThisProgramUnderXvfb(), each adding its own checks. In
 * the copy, writeShotsInEveryTheme() draws the shots. The two processes share only environment
 * variables and files, so both sides must name the pictures through the same paths and the same
 * QT_SCALE_FACTOR.
 */
#include "tests/support/widgets/WidgetTestSupport.h"

#include "tests/support/widgets/ScreenPalettes.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QPalette>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QToolTip>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace ferlotest {

// Blocks the caller until the copy ends or five minutes pass. Without xvfb-run both flags stay
// false, so callers look at `available` before they read `succeeded` as a failure.
XvfbRun runThisProgramUnderXvfb(const char* childVariable, const QString& gtestFilter, const QString& screen)
{
    XvfbRun run;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return run;
    run.available = true;
    QDir().mkpath(screensFolder());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // xvfb-run sets DISPLAY for the server it starts; dropping the inherited value keeps the copy
    // off the user's own screen.
    environment.remove(QStringLiteral("DISPLAY"));
    // The X platform's own libraries (D-Bus accessibility) keep allocations
    // until exit; the leak check belongs to the offscreen runs.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With -a xvfb-run picks a free server number, so test programs running side by side do not
    // collide.
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    const bool finished = child.waitForFinished(300000);
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        run.output.prepend(QStringLiteral("the copy under xvfb-run did not finish: "));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

XvfbRun writeScreenshotsUnderXvfb(const char* childVariable, const QString& gtestFilter, const QStringList& paths,
                                  int minWidth, const QString& screen)
{
    // A picture left from an earlier run would otherwise pass the check below although the copy
    // wrote nothing.
    for (const QString& path : paths)
        QFile::remove(path);
    XvfbRun run = runThisProgramUnderXvfb(childVariable, gtestFilter, screen);
    // A gtest program can end with status 0 without having drawn, for instance when its test was
    // skipped, so the files themselves are checked. The loop stops at the first bad picture, and a
    // copy that failed by itself has none looked at.
    for (const QString& path : paths) {
        if (!run.succeeded)
            break;
        const QImage image(path);
        if (image.isNull() || image.width() < minWidth) {
            run.succeeded = false;
            run.output.prepend(path + (image.isNull() ? QStringLiteral(" was not written\n") : QStringLiteral(" is too narrow\n")));
        }
    }
    return run;
}

namespace {

// The page lies in the first picture's folder and names the pictures by file name alone, so the
// paths should share one folder.
void writeContactSheet(const QStringList& paths, const QString& title)
{
    if (paths.isEmpty())
        return;
    QFile index(QFileInfo(paths.front()).absolutePath() + QStringLiteral("/index.html"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString html = QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>%1</title>\n").arg(title);
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        // One arg() call fills both %1 places; the "100%" is followed by a quote and is no
        // placeholder.
        html += QStringLiteral("<figure><img src=\"%1\" style=\"max-width:100%\"><figcaption>%1</figcaption></figure>\n")
                    .arg(name);
    }
    index.write(html.toUtf8());
}

} // namespace

bool grabWindowToFile(QWidget* window, const QString& path)
{
    window->move(20, 20);
    window->show();
    window->raise();
    // show() has created the native window by now, which is what makes windowHandle() usable;
    // `window` has to be a top-level widget.
    if (!processEventsUntil([window] { return window->windowHandle()->isExposed(); }))
        return false;
    // Without a window manager the window may stay inactive; both are drawn.
    window->activateWindow();
    processEventsUntil([window] { return window->isActiveWindow(); }, 2000);
    // Two passes of the event loop paint the exposed window.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).save(path, "PNG");
}

bool expectScreenshotsAtEachScale(const char* childVariable, const QString& gtestFilter,
                                  const std::function<QStringList(const QString&)>& pathsAtScale, int minWidth)
{
    const QList<XvfbRun> runs = writeScreenshotsAtEachScale(childVariable, gtestFilter, pathsAtScale, minWidth,
                                                            QStringLiteral("1920x1200x24"));
    // A missing xvfb-run is answered with false and no failure. Otherwise every scale is reported,
    // since EXPECT_TRUE does not end the loop.
    for (const XvfbRun& run : runs) {
        if (!run.available)
            return false;
        EXPECT_TRUE(run.succeeded) << run.output.toStdString();
    }
    return true;
}

QString screensFolder()
{
    return binaryDir() + QStringLiteral("/screens");
}

QStringList screenshotPaths(const QString& area, const QStringList& shots, const QString& scale)
{
    QStringList paths;
    // The themes vary fastest: shots a and b give a-light, a-dark, b-light, b-dark.
    // writeShotsInEveryTheme() computes its indexes from this order.
    for (const QString& shot : shots)
        for (const QString& theme : screenshotThemes())
            paths.append(screensFolder() + QStringLiteral("/%1/%2-%3-%4x.png").arg(area, shot, theme, scale));
    return paths;
}

void writeShotsInEveryTheme(const QString& area, const QStringList& shots,
                            const std::function<void(const QString& shot, const QString& path)>& writeShot)
{
    // ASSERT_TRUE returns from this function only, so the caller carries on after a folder that
    // could not be made.
    ASSERT_TRUE(QDir().mkpath(screensFolder() + QLatin1Char('/') + area));
    const QStringList paths
        = screenshotPaths(area, shots, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    const QStringList& themes = screenshotThemes();
    // The theme is the outer loop, so style and palette change once for each theme and not for
    // each shot.
    for (qsizetype t = 0; t < themes.count(); ++t) {
        applyScreenshotTheme(themes.at(t));
        // With two themes, shot 1 in "dark" (t = 1) is path 1 * 2 + 1 = 3, the last of four.
        for (qsizetype s = 0; s < shots.count(); ++s)
            writeShot(shots.at(s), paths.at(s * themes.count() + t));
    }
}

QSet<QWidget*> visibleTabStops(QWidget* root)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // A widget with a focus proxy hands the focus on and is never the focus widget itself, so
        // tabWalk() could not report it. `root` is not among its own children and is left out too.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops.insert(widget);
    }
    return stops;
}

QSet<QWidget*> tabWalk(QWidget* start, int bound)
{
    constexpr int maxSections = 8;
    QSet<QWidget*> seen;
    // QApplication::focusWidget() is null while no window of the program is active; the walk then
    // ends at once with an empty set.
    start->setFocus(Qt::TabFocusReason);
    // Most widgets let the focus go at the first Tab, which ends the inner loop. One that still
    // holds it after eight presses is found in `seen` at the next step, and that ends the walk.
    for (int step = 0; step < bound; ++step) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || seen.contains(focus))
            break;
        seen.insert(focus);
        // A date and time field takes Tab from section to section before it
        // lets the focus go.
        for (int section = 0; section < maxSections && QApplication::focusWidget() == focus; ++section)
            QTest::keyClick(focus, Qt::Key_Tab);
    }
    return seen;
}

void expectNamedAndReached(const QSet<QWidget*>& stops, const QSet<QWidget*>& reached)
{
    for (QWidget* stop : stops) {
        EXPECT_FALSE(stop->accessibleName().isEmpty()) << stop->metaObject()->className();
        EXPECT_TRUE(reached.contains(stop)) << stop->metaObject()->className() << " is not reached by Tab";
    }
}

const QStringList& screenshotThemes()
{
    static const QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
    return themes;
}

const QStringList& screenshotScales()
{
    static const QStringList scales{QStringLiteral("1"), QStringLiteral("2")};
    return scales;
}

void applyScreenshotTheme(const QString& theme)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The style must be set first, because the light palette is asked from the style now in use.
    QApplication::setPalette(theme == QLatin1String("dark") ? darkPalette() : QApplication::style()->standardPalette());
}

// Runs the copies one after another, as they take their scale from this process's environment. The
// contact sheet is written even when a run failed.
QList<XvfbRun> writeScreenshotsAtEachScale(const char* childVariable, const QString& gtestFilter,
                                           const std::function<QStringList(const QString&)>& pathsAtScale,
                                           int minWidth, const QString& screen)
{
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing, and the restoring below tells the two apart.
    const QByteArray formerScale = qgetenv("QT_SCALE_FACTOR");
    QList<XvfbRun> runs;
    QStringList all;
    for (const QString& scale : screenshotScales()) {
        qputenv("QT_SCALE_FACTOR", scale.toLatin1());
        const QStringList paths = pathsAtScale(scale);
        // A minimum of 400 becomes 800 at "2". Scales have to be whole numbers, as toInt() answers
        // 0 for "1.5".
        runs.append(writeScreenshotsUnderXvfb(childVariable, gtestFilter, paths, minWidth * scale.toInt(), screen));
        all += paths;
    }
    if (formerScale.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", formerScale);
    writeContactSheet(all, QStringLiteral("Screenshots"));
    return runs;
}

// Searches depth first and answers the first match; an item that opens a submenu is compared
// before its submenu is entered. Texts are compared whole, mnemonic included, so "Open" does not
// find "&Open".
QAction* menuItemTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (const QMenu* submenu = action->menu())
            if (QAction* inner = menuItemTitled(*submenu, title))
                return inner;
    }
    return nullptr;
}

QString toolTipShownOver(QMenu& menu, QAction* item)
{
    const bool opened = !menu.isVisible();
    // popup() returns at once, where exec() would wait for a choice.
    if (opened)
        menu.popup(QPoint(40, 40));
    const QPoint at = menu.actionGeometry(item).center();
    QHelpEvent rest(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QApplication::sendEvent(&menu, &rest);
    // A menu that keeps its items' tips to itself leaves the event to the
    // widget, which has no tip of its own and ignores it.
    const QString shown = rest.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    // A menu that the caller had open stays open.
    if (opened)
        menu.close();
    return shown;
}

void dragWithMouse(QWidget* widget, QPoint from, QPoint by)
{
    // Where the pointer is on the screen; the widget may move under it.
    const QPoint start = widget->mapToGlobal(from);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // For `by` (100, 0) the moves go to start + 50 and start + 100 on the screen. The local
    // position is mapped anew for each event, so a widget that followed the first move still gets
    // the right one.
    for (const QPoint to : {start + by / 2, start + by}) {
        // A move has no button of its own; the held left button is passed in the buttons, where
        // drag code looks for it.
        QMouseEvent move(QEvent::MouseMove, QPointF(widget->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(widget->mapFromGlobal(start + by)), QPointF(start + by),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

int expectLabelsReadAsShown(QWidget* root)
{
    int looked = 0;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        QString shown = label->text();
        // Mirrors how a label treats its text: auto text counts as rich only when it looks like
        // markup, and rich text is compared without its tags.
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
        if (rich) {
            QTextDocument document;
            document.setHtml(shown);
            shown = document.toPlainText();
        }
        // Drops the mnemonic mark and halves a doubled one: "&Open" becomes "Open", and "A && B"
        // becomes "A & B".
        shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // isVisibleTo() asks whether the label would show if `root` did, so `root` itself need not
        // be on the screen.
        if (!label->isVisibleTo(root) || shown.trimmed().isEmpty())
            continue;
        ++looked;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        EXPECT_TRUE(accessible) << shown.toStdString();
        // EXPECT_TRUE does not leave the function, so a null interface has to be kept from the
        // comparison.
        if (accessible)
            EXPECT_EQ(accessible->text(QAccessible::Name).trimmed().toStdString(), shown.trimmed().toStdString())
                << "a label (" << label->objectName().toStdString() << ") read by another name than it shows";
    }
    // The count lets a caller notice a check that passed only because it found no labels.
    return looked;
}

} // namespace ferlotest
