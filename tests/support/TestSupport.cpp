#include "tests/support/TestSupport.h"

#include "pemmet/SystemInfo.h"
#include "platform/files/MountTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <optional>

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

namespace {

// The mount point of one line of a mount table; empty for a line that is none.
QString mountPointOf(const QByteArray& line)
{
    const std::optional<platform::MountTable> table = platform::MountTable::parse(line, nullptr);
    return table && !table->entries().empty() ? table->entries().front().mountPoint : QString();
}

} // namespace

QString ownMountTable(const QString& folder)
{
    QFile real(platform::MountTable::defaultSource());
    if (!real.open(QIODevice::ReadOnly))
        return QString();
    const QString place = QDir(folder).canonicalPath();
    if (place.isEmpty())
        return QString();
    QByteArray own;
    for (const QByteArray& line : real.readAll().split('\n')) {
        const QString point = mountPointOf(line);
        if (!point.isEmpty()
            && (platform::MountTable::pathIsInside(place, point) || platform::MountTable::pathIsInside(point, place)))
            own += line + '\n';
    }
    // Whole or not at all for a reader of the table, which may be another process.
    const QString table = folder + QStringLiteral("/mountinfo");
    QSaveFile out(table);
    if (!out.open(QIODevice::WriteOnly) || out.write(own) != own.size() || !out.commit())
        return QString();
    return table;
}

bool useOwnMountTable(QProcessEnvironment& environment, const QString& folder)
{
    const QString table = ownMountTable(folder);
    environment.insert(ComVantorel_PemmetSystemInfo::mountTableVariable(), table);
    return !table.isEmpty();
}

QStringList ownVolumes(const QString& table)
{
    const std::optional<platform::MountTable> read = platform::MountTable::read(table, nullptr);
    if (!read)
        return {};
    const QString folder = QFileInfo(table).canonicalPath();
    QStringList volumes;
    for (const QString& point : read->mountPoints()) {
        if (point != folder && platform::MountTable::pathIsInside(point, folder))
            volumes << point;
    }
    return volumes;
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
