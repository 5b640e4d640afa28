// Moves across file systems (/tmp on disk, /dev/shm in memory) killed with
// SIGKILL at random moments, each followed by one more move between the same
// folders, as a program's next run would do; then the same for trashings
// that travel to a home Trash on another volume, and for copies trashed there.
// Reports what was left:
// items found exactly once, items found complete in two places, items lost,
// partial copies (count and bytes), info files without their item, and
// records of the operation journal; and the time of an uninterrupted run
// next to `mv` moving the same items in the same run. Last, copies into
// that Trash killed the same way: copies found whole with their info file,
// info files without their copy, partial copies, copies that differ.
//
//   ferlo_bench_InterruptedMove --benchmark_counters_tabular=true
// FERLO_BENCH_KILLS sets the number of killed moves (200 by default).

#include "platform/files/FileOperationJournal.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/MountTable.h"
#include "platform/files/Trash.h"
#include "platform/files/TrashInfo.h"
#include "platform/files/TreeCopier.h"

#include "bench/KillLoop.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

using ferlobench::runKilledAfter;
using ferlobench::timedUs;

constexpr int itemCount = 8;
constexpr qsizetype itemSize = 3 * 1024 * 1024;

int killCount()
{
    const int configured = qEnvironmentVariableIntValue("FERLO_BENCH_KILLS");
    return configured > 0 ? configured : 200;
}

QByteArray contents(int item)
{
    QByteArray data(itemSize + item, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + item * 7) >> 3);
    return data;
}

QString itemName(int item)
{
    return item == 0 ? QStringLiteral("tree") : QStringLiteral("item %1.bin").arg(item);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Item 0 is a folder of three files; the others are files.
void makeItems(const QString& folder)
{
    for (int item = 1; item < itemCount; ++item)
        writeFile(folder + QLatin1Char('/') + itemName(item), contents(item));
    for (int part = 0; part < 3; ++part)
        writeFile(folder + QStringLiteral("/tree/part %1.bin").arg(part), contents(100 + part));
}

bool isComplete(const QString& path, int item)
{
    if (item != 0) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == contents(item);
    }
    for (int part = 0; part < 3; ++part) {
        QFile file(path + QStringLiteral("/part %1.bin").arg(part));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != contents(100 + part))
            return false;
    }
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 3;
}

struct Debris {
    int partialCopies = 0;
    qint64 partialBytes = 0;
};

void collectPartials(const QString& folder, Debris* debris, bool inside = false)
{
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const bool partial = inside || TreeCopier::isPartialCopyName(QFile::encodeName(entry.fileName()));
        if (partial && !inside)
            ++debris->partialCopies;
        if (partial && entry.isFile() && !entry.isSymLink())
            debris->partialBytes += entry.size();
        if (entry.isDir() && !entry.isSymLink())
            collectPartials(entry.filePath(), debris, partial);
    }
}

QStringList itemsOf(const QString& folder)
{
    QStringList items;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!TreeCopier::isPartialCopyName(QFile::encodeName(name)))
            items << name;
    }
    return items;
}

// Moves everything from the fuller folder to the other: the program's run.
void moveAll(const QString& a, const QString& b)
{
    FileOperationJournal().recoverAbandonedOperations();
    const bool forward = !itemsOf(a).isEmpty();
    const QString from = forward ? a : b;
    const QString to = forward ? b : a;
    for (const QString& name : itemsOf(from)) {
        Error error;
        FileTransfer::move(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, &error);
    }
}

// Trashes every item of `folder`, or a copy of each with `copies`.
void trashAll(const QString& folder, const Trash& trash, bool copies = false)
{
    FileOperationJournal().recoverAbandonedOperations();
    for (const QString& name : itemsOf(folder)) {
        Error error;
        const QString item = folder + QLatin1Char('/') + name;
        if (copies)
            trash.copyToTrash(item, &error);
        else
            trash.moveToTrash(item, &error);
    }
}

// A folder on disk and one in memory, with the operation journal on disk.
struct TwoFileSystems {
    TwoFileSystems()
    {
        struct stat a, b;
        usable = ::stat(QFile::encodeName(disk.path()).constData(), &a) == 0
            && ::stat(QFile::encodeName(memory.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
        qputenv("XDG_STATE_HOME", QFile::encodeName(disk.filePath(QStringLiteral("state"))));
    }
    // Skips the benchmark where both are one file system.
    bool check(benchmark::State& state) const
    {
        if (!usable)
            state.SkipWithError("/tmp and /dev/shm are one file system here");
        return usable;
    }

    QTemporaryDir disk;
    QTemporaryDir memory{QStringLiteral("/dev/shm/ferlo-bench-XXXXXX")};
    bool usable = false;
};

void BM_KilledMovesAcrossFileSystems(benchmark::State& state)
{
    const TwoFileSystems places;
    if (!places.check(state))
        return;
    const QTemporaryDir& disk = places.disk;
    const QTemporaryDir& memory = places.memory;
    const QString a = disk.filePath(QStringLiteral("a"));
    const QString b = memory.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    makeItems(a);

    // An uninterrupted run there and back, next to mv doing the same.
    const qint64 oursUs = timedUs([&] { moveAll(a, b); }) + timedUs([&] { moveAll(a, b); });
    const qint64 mvUs = timedUs([&] {
        for (const QString& name : itemsOf(a))
            QProcess::execute(QStringLiteral("mv"), {QStringLiteral("-n"), a + QLatin1Char('/') + name, b});
        for (const QString& name : itemsOf(b))
            QProcess::execute(QStringLiteral("mv"), {QStringLiteral("-n"), b + QLatin1Char('/') + name, a});
    });

    const int kills = killCount();
    int hits = 0;
    int exactlyOnce = 0;
    int inTwoPlaces = 0;
    int lost = 0;
    Debris debris;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int round = 0; round < kills; ++round) {
            hits += runKilledAfter(QRandomGenerator::global()->bounded(qint64(oursUs / 2 + 1)), [&] { moveAll(a, b); })
                ? 1 : 0;
            moveAll(a, b);
            for (int item = 0; item < itemCount; ++item) {
                const bool inA = isComplete(a + QLatin1Char('/') + itemName(item), item);
                const bool inB = isComplete(b + QLatin1Char('/') + itemName(item), item);
                exactlyOnce += inA != inB ? 1 : 0;
                inTwoPlaces += inA && inB ? 1 : 0;
                lost += !inA && !inB ? 1 : 0;
            }
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    collectPartials(a, &debris);
    collectPartials(b, &debris);
    const int records = QDir(FileOperationJournal().folder()).entryList(QDir::Files | QDir::Hidden).size();
    state.counters["kills"] = kills;
    state.counters["killed_running"] = hits;
    state.counters["items_checked"] = kills * itemCount;
    state.counters["exactly_once"] = exactlyOnce;
    state.counters["in_two_places"] = inTwoPlaces;
    state.counters["lost"] = lost;
    state.counters["partial_copies"] = debris.partialCopies;
    state.counters["partial_MB"] = debris.partialBytes / 1e6;
    state.counters["journal_records"] = records;
    state.counters["run_vs_mv"] = mvUs > 0 ? double(oursUs) / double(mvUs) : 0;
    std::printf("%d kills (%d of a running move), %.1f s: %d of %d items exactly once, %d in two places, %d lost, "
                "%d partial copies (%.1f MB), %d journal records left; an uninterrupted run took %.1f ms, "
                "mv %.1f ms (ratio %.2f)\n",
                kills, hits, seconds, exactlyOnce, kills * itemCount, inTwoPlaces, lost, debris.partialCopies,
                debris.partialBytes / 1e6, records, oursUs / 1e3, mvUs / 1e3, mvUs > 0 ? double(oursUs) / mvUs : 0.0);
}
BENCHMARK(BM_KilledMovesAcrossFileSystems)->Iterations(1)->Unit(benchmark::kSecond);

// A copy of the system's mount table in which `volume` is a volume of its own.
QString mountTableWithVolume(const QString& folder, const QString& volume)
{
    QFile real(MountTable::defaultSource());
    real.open(QIODevice::ReadOnly);
    const QString path = folder + QStringLiteral("/mountinfo");
    writeFile(path, real.readAll() + "99999 1 0:999 / " + QFile::encodeName(volume) + " rw - ext4 /dev/fake rw\n");
    return path;
}

// How many trashed items of `volume` trash-list (trash-cli) shows; -1 without it.
int listedByTrashCli(const QString& dataHome, const QString& volume)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    lister.setProcessEnvironment(environment);
    lister.start(QStringLiteral("trash-list"), {});
    if (!lister.waitForFinished(60000) || lister.exitStatus() != QProcess::NormalExit)
        return -1;
    int listed = 0;
    for (const QByteArray& line : lister.readAllStandardOutput().split('\n'))
        listed += line.contains(QFile::encodeName(volume + QLatin1Char('/'))) ? 1 : 0;
    return listed;
}

// A volume on disk whose own Trash is blocked, so that its items travel to
// the home Trash in memory.
struct VolumeWithHomeTrashElsewhere {
    explicit VolumeWithHomeTrashElsewhere(const TwoFileSystems& places)
        : volume(places.disk.filePath(QStringLiteral("volume"))), items(volume + QStringLiteral("/items")),
          dataHome(places.memory.filePath(QStringLiteral("data"))),
          trash(dataHome + QStringLiteral("/Trash"), mountTableWithVolume(places.disk.path(), volume))
    {
        QDir().mkpath(items);
        writeFile(volume + QStringLiteral("/.Trash-") + QString::number(::geteuid()), "in the way");
    }

    QString volume;
    QString items;
    QString dataHome;
    Trash trash;
};

void BM_KilledTrashingsAcrossVolumes(benchmark::State& state)
{
    const TwoFileSystems places;
    if (!places.check(state))
        return;
    const VolumeWithHomeTrashElsewhere place(places);
    const QString& volume = place.volume;
    const QString& items = place.items;
    const QString& dataHome = place.dataHome;
    const Trash& trash = place.trash;

    makeItems(items);
    const qint64 oursUs = timedUs([&] { trashAll(items, trash); });
    const int kills = qMax(1, killCount() / 4);
    int hits = 0;
    for (auto _ : state) {
        for (int round = 0; round < kills; ++round) {
            writeFile(items + QStringLiteral("/round %1.bin").arg(round), contents(round % itemCount));
            writeFile(items + QStringLiteral("/round %1/inside.bin").arg(round), contents(1));
            hits += runKilledAfter(QRandomGenerator::global()->bounded(qint64(oursUs / 4 + 1)),
                                   [&] { trashAll(items, trash); })
                ? 1 : 0;
            trashAll(items, trash);
        }
    }
    const QString files = dataHome + QStringLiteral("/Trash/files");
    const QString info = dataHome + QStringLiteral("/Trash/info");
    const QStringList trashed = itemsOf(files);
    int orphanInfos = 0;
    for (const QString& name : QDir(info).entryList(QDir::Files | QDir::Hidden))
        orphanInfos += trashed.contains(name.chopped(int(qstrlen(TrashInfo::fileExtension)))) ? 0 : 1;
    Debris debris;
    collectPartials(files, &debris);
    collectPartials(items, &debris);
    const int expected = itemCount + 2 * kills;
    const int listed = listedByTrashCli(dataHome, volume);
    state.counters["kills"] = kills;
    state.counters["killed_running"] = hits;
    state.counters["trashed_expected"] = expected;
    state.counters["in_trash"] = trashed.size();
    state.counters["info_without_item"] = orphanInfos;
    state.counters["partial_copies"] = debris.partialCopies;
    state.counters["trash_list_lines"] = listed;
    std::printf("%d killed trashings (%d of a running one): %lld of %d items in the Trash, %d info files without "
                "their item, %d partial copies; trash-list lists %d\n",
                kills, hits, qlonglong(trashed.size()), expected, orphanInfos, debris.partialCopies, listed);
}
BENCHMARK(BM_KilledTrashingsAcrossVolumes)->Iterations(1)->Unit(benchmark::kSecond);

// Copies into the home Trash killed at random moments, each round on items
// of its own, each followed by a whole run: every copy must be whole, with
// its info file, and nothing else may be left.
void BM_KilledCopiesIntoTheTrash(benchmark::State& state)
{
    const TwoFileSystems places;
    if (!places.check(state))
        return;
    const VolumeWithHomeTrashElsewhere place(places);
    const QString files = place.dataHome + QStringLiteral("/Trash/files");
    makeItems(place.items + QStringLiteral("/timed"));
    const qint64 oursUs = timedUs([&] { trashAll(place.items + QStringLiteral("/timed"), place.trash, true); });
    const int kills = qMax(1, killCount() / 4);
    int hits = 0;
    for (auto _ : state) {
        for (int round = 0; round < kills; ++round) {
            const QString folder = place.items + QStringLiteral("/round %1").arg(round);
            writeFile(folder + QStringLiteral("/item %1.bin").arg(1 + round % (itemCount - 1)),
                      contents(1 + round % (itemCount - 1)));
            for (int part = 0; part < 3; ++part)
                writeFile(folder + QStringLiteral("/tree/part %1.bin").arg(part), contents(100 + part));
            hits += runKilledAfter(QRandomGenerator::global()->bounded(qint64(oursUs / 4 + 1)),
                                   [&] { trashAll(folder, place.trash, true); })
                ? 1 : 0;
            trashAll(folder, place.trash, true);
        }
    }
    const QStringList copies = itemsOf(files);
    int whole = 0;
    int withoutInfo = 0;
    for (const QString& name : copies) {
        Error error;
        const QString original = place.trash.originalPath(files + QLatin1Char('/') + name, &error);
        withoutInfo += original.isEmpty() ? 1 : 0;
        const QString originalName = QFileInfo(original).fileName();
        const int item = originalName == QLatin1String("tree") ? 0 : originalName.mid(5).chopped(4).toInt();
        whole += !original.isEmpty() && isComplete(files + QLatin1Char('/') + name, item) ? 1 : 0;
    }
    int orphanInfos = 0;
    for (const QString& name : QDir(place.dataHome + QStringLiteral("/Trash/info")).entryList(QDir::Files | QDir::Hidden))
        orphanInfos += copies.contains(name.chopped(int(qstrlen(TrashInfo::fileExtension)))) ? 0 : 1;
    Debris debris;
    collectPartials(files, &debris);
    const int listed = listedByTrashCli(place.dataHome, place.volume);
    state.counters["kills"] = kills;
    state.counters["killed_running"] = hits;
    state.counters["copies"] = copies.size();
    state.counters["whole_with_info"] = whole;
    state.counters["copy_without_info"] = withoutInfo;
    state.counters["info_without_copy"] = orphanInfos;
    state.counters["partial_copies"] = debris.partialCopies;
    state.counters["trash_list_lines"] = listed;
    std::printf("%d killed copies into the Trash (%d of a running one): %lld copies, %d whole with their info, "
                "%d without info, %d info files without their copy, %d partial copies; trash-list lists %d\n",
                kills, hits, qlonglong(copies.size()), whole, withoutInfo, orphanInfos, debris.partialCopies, listed);
}
BENCHMARK(BM_KilledCopiesIntoTheTrash)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
