#include "tests/support/TestSupport.h"

#include "pemmet/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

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

// The mount point of a mountinfo line (its fifth field), with the table's
// octal escapes ("\040" for a blank) undone.
QByteArray mountPointOf(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 5)
        return QByteArray();
    const QByteArray& escaped = fields.at(4);
    QByteArray point;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) == '\\' && i + 3 < escaped.size()) {
            bool octal = false;
            const int code = escaped.mid(i + 1, 3).toInt(&octal, 8);
            if (octal) {
                point += char(code);
                i += 3;
                continue;
            }
        }
        point += escaped.at(i);
    }
    return point;
}

// Whether `path` is `directory` or lies below it, by whole components.
bool liesIn(const QByteArray& path, const QByteArray& directory)
{
    if (directory == "/")
        return path.startsWith('/');
    return path == directory || path.startsWith(directory + '/');
}

} // namespace

QString ownMountTable(const QString& folder)
{
    QFile real(QStringLiteral("/proc/self/mountinfo"));
    if (!real.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray place = QFile::encodeName(QDir(folder).canonicalPath());
    if (place.isEmpty())
        return QString();
    QByteArray own;
    for (const QByteArray& line : real.readAll().split('\n')) {
        const QByteArray point = mountPointOf(line);
        if (!point.isEmpty() && (liesIn(place, point) || liesIn(point, place)))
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
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray folder = QFile::encodeName(QFileInfo(table).canonicalPath());
    QStringList volumes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray point = mountPointOf(line);
        if (point != folder && liesIn(point, folder) && !volumes.contains(QFile::decodeName(point)))
            volumes << QFile::decodeName(point);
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
