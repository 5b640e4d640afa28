#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace ferlotest {

QString binaryDir() { return QStringLiteral(FERLO_TEST_BINARY_DIR); }

int runProgram(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString copyOfMountTable(const QString& folder)
{
    const QString copy = folder + QStringLiteral("/mountinfo");
    QFile::remove(copy);
    return QFile::copy(QStringLiteral("/proc/self/mountinfo"), copy) ? copy : QString();
}

int launchDesktopEntry(const QString& entry, const QProcessEnvironment& environment, int timeoutMs)
{
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
    if (!launcher.waitForFinished(timeoutMs)) {
        launcher.kill();
        launcher.waitForFinished();
        return -1;
    }
    return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
}

bool processEventsUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace ferlotest
