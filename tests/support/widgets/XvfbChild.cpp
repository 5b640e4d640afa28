/*
 * Runs a test again on an X server of its own: the first run starts this program under xvfb-run
 * with a marker variable set, and the copy recognises itself by that variable. The test must ask
 * isXvfbChild() first, or the copy would start copies in turn.
 */
#include "tests/support/widgets/XvfbChild.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace ferlotest {

bool isXvfbChild(const char* childVariable)
{
    return qEnvironmentVariableIsSet(childVariable);
}

// Answers an empty string on success, "skip" when xvfb-run is not installed, and otherwise a
// message with the child's output.
QString runThisTestUnderXvfb(const char* childVariable, const QString& gtestFilter)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return QStringLiteral("skip");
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
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    // Blocks for at most two minutes; a timeout reports what the child had printed until then.
    if (!child.waitForFinished(120000))
        return QStringLiteral("the child did not finish: ") + QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("the child failed: ") + QString::fromLocal8Bit(child.readAll());
    return {};
}

} // namespace ferlotest
