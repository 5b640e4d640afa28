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
#include <vector>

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

// One line of a mount table, as written and as read.
struct MountLine {
    QByteArray text;
    platform::MountEntry entry;
};

// The lines of a mount table that parse; the others are left out.
std::vector<MountLine> mountLines(const QByteArray& table)
{
    std::vector<MountLine> lines;
    for (const QByteArray& line : table.split('\n')) {
        const std::optional<platform::MountTable> parsed = platform::MountTable::parse(line, nullptr);
        if (parsed && !parsed->entries().empty())
            lines.push_back({line, parsed->entries().front()});
    }
    return lines;
}

// `line` (the mount that holds `place`) presented as a bind mount of
// `place`: its root the folder's place in the file system, its mount point
// the folder.
QByteArray boundAt(const MountLine& line, const QString& place)
{
    QList<QByteArray> fields = line.text.split(' ');
    const QString& point = line.entry.mountPoint;
    const QString below = point == QLatin1String("/") ? place : place.mid(point.size());
    const QString& root = line.entry.root;
    fields[3] = mountField(root == QLatin1String("/") ? below : root + below);
    fields[4] = mountField(place);
    return fields.join(' ');
}

// The lines of the test's own table for `folder` (see ownMountTable); none
// when the kernel's table cannot be read or holds nothing for it.
std::optional<QByteArray> ownMountLines(const QString& folder)
{
    QFile real(platform::MountTable::defaultSource());
    if (!real.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString place = QDir(folder).canonicalPath();
    if (place.isEmpty())
        return std::nullopt;
    const std::vector<MountLine> lines = mountLines(real.readAll());
    // The visible mount that holds the folder: of two on one point, the later.
    const MountLine* holder = nullptr;
    for (const MountLine& line : lines) {
        if (platform::MountTable::pathIsInside(place, line.entry.mountPoint)
            && (!holder || line.entry.mountPoint.size() >= holder->entry.mountPoint.size()))
            holder = &line;
    }
    if (!holder)
        return std::nullopt;
    QByteArray own;
    if (holder->entry.mountPoint != place)
        own += boundAt(*holder, place) + '\n';
    for (const MountLine& line : lines) {
        if (platform::MountTable::pathIsInside(line.entry.mountPoint, place))
            own += line.text + '\n';
    }
    return own;
}

// Writes `text` as the table `table`, whole or not at all for a reader of
// the table, which may be another process.
bool writeTable(const QString& table, const QByteArray& text)
{
    QSaveFile out(table);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

} // namespace

QByteArray mountField(const QString& path)
{
    QByteArray field;
    for (const char c : QFile::encodeName(path)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            field += '\\' + QByteArray::number(int(uchar(c)), 8).rightJustified(3, '0');
        else
            field += c;
    }
    return field;
}

QString ownMountTable(const QString& folder)
{
    const std::optional<QByteArray> own = ownMountLines(folder);
    const QString table = folder + QStringLiteral("/mountinfo");
    return own && writeTable(table, *own) ? table : QString();
}

bool addOwnFolder(const QString& table, const QString& folder)
{
    QFile held(table);
    if (!held.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QByteArray> own = ownMountLines(folder);
    return own && writeTable(table, held.readAll() + *own);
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
