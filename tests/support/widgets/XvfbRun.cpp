/*
 * Starts the running test binary a second time under xvfb-run, waits for it, and reports whether
 * the tool was found, how the copy ended and what it printed.
 */
#include "tests/support/widgets/XvfbRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace ferlotest {

XvfbRun runThisProgramUnderXvfb(const char* childVariable, const QString& gtestFilter, const QString& screen)
{
    XvfbRun run;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return run;
    run.available = true;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    // The X platform's own libraries (D-Bus accessibility) keep allocations
    // until exit; the leak check belongs to the offscreen runs.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With -a, xvfb-run picks a free server number, so runs side by side do not collide. What
    // follows -s must stay one argument: the default screen gives "-screen 0 1024x768x24".
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    const bool finished = child.waitForFinished(120000);
    run.output = QString::fromUtf8(child.readAll());
    // A child that did not start or overran the 120 s leaves `finished` false; one still running
    // is killed by the QProcess destructor on return.
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

} // namespace ferlotest
