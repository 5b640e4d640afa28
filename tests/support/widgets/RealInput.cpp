/*
 * Builds xdotool argument lists and runs them against the X server, turning widget coordinates
 * into screen pixels first. The command builders return plain string lists, so several can be
 * joined and sent by one xdotool process; clicks, typing and focus changes all end in run(), which
 * keeps the event loop turning until the tool exits. runWithRealInput() drives both halves of a
 * test: the first run starts a copy under Xvfb with QT_SCALE_FACTOR set, and the copy, told by the
 * child variable, runs the cases whose scale equals its own.
 */
#include "tests/support/widgets/RealInput.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace ferlotest {

namespace {

constexpr int toolBoundMs = 60000;

QString number(int value)
{
    return QString::number(value);
}

} // namespace

bool RealInput::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

bool RealInput::run(const QStringList& commands)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), commands);
    if (!tool.waitForStarted(120000))
        return false;
    // The windows that receive the input live in this process, so a blocking waitForFinished()
    // would keep them from reacting until the tool had ended.
    const bool ended = waitFor([&] { return tool.state() == QProcess::NotRunning; }, toolBoundMs);
    QApplication::processEvents();
    if (!ended) {
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QPoint RealInput::screenPoint(const QWidget* widget, const QPoint& inWidget)
{
    const QPoint global = widget->mapToGlobal(inWidget);
    const QScreen* screen = widget->screen();
    if (!screen)
        return global;
    // Qt's coordinates are the screen's pixels divided by the scale factor.
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    // Only the offset from the screen's top left is scaled. At ratio 2 on a screen at (0, 0),
    // global (50, 30) becomes pixel (100, 60).
    return origin + QPoint(qRound((global.x() - origin.x()) * ratio), qRound((global.y() - origin.y()) * ratio));
}

QRect RealInput::screenRect(const QWidget* widget)
{
    // QRect counts its bottom right corner as inside, so the mapped (width, height) is pulled in
    // by one: at ratio 2 a widget 10 wide at 0 spans 0 to 19, which is 20 pixels.
    return QRect(screenPoint(widget, QPoint(0, 0)), screenPoint(widget, QPoint(widget->width(), widget->height())))
        .adjusted(0, 0, -1, -1);
}

QPoint RealInput::globalCentre(const QWidget* widget)
{
    return screenPoint(widget, widget->rect().center());
}

QStringList RealInput::moveTo(const QPoint& point)
{
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), number(point.x()), number(point.y())};
}

QStringList RealInput::dragCommands(const QPoint& from, const QPoint& to)
{
    QStringList commands = moveTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Each step is worked out from `from`, so rounding does not add up and step 12 lands
        // exactly on `to`.
        const QPoint step = from + (to - from) * i / steps;
        commands += QStringList{QStringLiteral("sleep"), QStringLiteral("0.03")} + moveTo(step);
    }
    return commands + QStringList{QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"),
                                  QStringLiteral("1")};
}

bool RealInput::click(const QPoint& point)
{
    return run(moveTo(point) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

bool RealInput::focusWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!waitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
        return false;
    // Without a window manager the keyboard follows the pointer until a
    // window takes it: the pointer goes over the window first.
    if (!run(moveTo(globalCentre(window))))
        return false;
    window->raise();
    window->activateWindow();
    return waitFor([window] { return window->isActiveWindow(); });
}

bool RealInput::type(const QString& text, int delayMs)
{
    // The "--" ends xdotool's options, so a text that starts with a dash is typed and not parsed.
    return run({QStringLiteral("type"), QStringLiteral("--delay"), number(delayMs), QStringLiteral("--"), text});
}

bool RealInput::key(const QStringList& keys, int delayMs)
{
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), number(delayMs), QStringLiteral("--")}
               + keys);
}

bool RealInput::waitFor(const std::function<bool()>& done, int boundMs)
{
    return processEventsUntil(done, boundMs);
}

QString realInputScale()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
}

void runWithRealInput(const char* childVariable, const std::function<void()>& cases, const QString& gtestFilter,
                      const QString& scale)
{
    // The copy runs at one scale: the calls for the others are the first run's.
    if (qEnvironmentVariableIsSet(childVariable)) {
        // Scales are compared as strings, so "1.0" would not match "1".
        if (scale == realInputScale())
            cases();
        return;
    }
    // GTEST_SKIP() returns from this function alone; the test body goes on after the call.
    if (!RealInput::available())
        GTEST_SKIP() << "xdotool is not installed";
    const QByteArray formerScale = qgetenv("QT_SCALE_FACTOR");
    // The copy's environment is taken from this process, so the scale must be set before the copy
    // starts.
    qputenv("QT_SCALE_FACTOR", scale.toLatin1());
    // Large enough for a sheet and its popovers at twice the size.
    const XvfbRun run = runThisProgramUnderXvfb(childVariable, gtestFilter, QStringLiteral("1920x1200x24"));
    if (formerScale.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", formerScale);
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << "at scale " << scale.toStdString() << ":\n" << run.output.toStdString();
}

} // namespace ferlotest
