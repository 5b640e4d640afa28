// The move and rename actions on real files, each next to an outside or
// plain-syscall baseline measured in the same run:
// - files moved per second by the move action within one file system (/tmp)
//   and across two (/tmp to /dev/shm), next to one coreutils `mv` moving the
//   same files (ratio = our time / mv's time);
// - rename by pattern (name, "-", counter) over 10,000 files, next to plain
//   renameat2 calls giving the same files new names;
// - move actions across two file systems killed with SIGKILL at random
//   moments (FERLO_BENCH_KILLS, 200 by default), each followed by a whole run:
//   items found exactly once, in two places, lost, partial copies left.
//
//   ferlo_bench_Actions --benchmark_counters_tabular=true

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/tokens/FilenameFormatToken.h"
#include "pemmet/ScopedSystemInfo.h"
#include "pemmet/SystemInfo.h"
#include "platform/files/FileOperationJournal.h"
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
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ferlobench::runKilledAfter;
using ferlobench::timedUs;

using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

constexpr int movedFiles = 1000;
constexpr int renamedFiles = 10000;

// An unset, unparsable, zero or negative FERLO_BENCH_KILLS reads as no setting and gives the
// default of 200.
int killCount()
{
    const int configured = qEnvironmentVariableIntValue("FERLO_BENCH_KILLS");
    return configured > 0 ? configured : 200;
}

// The bytes follow from the item number alone, so the kill benchmark can rebuild what a file
// should hold instead of keeping a copy. Lengths differ too: item 3 at size 4096 has 4099 bytes,
// which tells two items apart even before their bytes are compared.
QByteArray contents(int item, qsizetype size)
{
    // The buffer starts uninitialized because the loop below writes each byte; for item 1 the
    // first two are 7 >> 3 = 0 and 138 >> 3 = 17.
    QByteArray data(size + item, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + item * 7) >> 3);
    return data;
}

// A file that cannot be opened is simply not made. measureMoves notices this at its end, where the
// number of items must equal movedFiles.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Answers bare names, not paths, and leaves out dot files and the copier's partial copies, so that
// an interrupted copy is never taken for an item to move. The list is complete before it is
// returned, so callers can move or rename the items while looping over it.
QStringList itemsOf(const QString& folder)
{
    QStringList items;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!platform::TreeCopier::isPartialCopyName(QFile::encodeName(name)) && !name.startsWith(QLatin1Char('.')))
            items << name;
    return items;
}

// Makes a new object for one item, with an empty attribute dictionary and the folder it was found
// in as the watched directory. Both are set before the object is handed to an action.
FilePtr fileData(const QString& path, const QString& watched)
{
    FilePtr data = ComVantorel_FerloFileData::fileDataWithPath(path);
    data->setFerloAttributes(platform::Dictionary());
    data->setExecutionContext(
        platform::Dictionary{{ComVantorel_FerloFileData::ContextKeys::watchedDirectory, watched}});
    return data;
}

// A home of the benchmark's own (Trash, journal, preferences) on disk, and a
// folder in memory.
struct Places {
    Places()
    {
        ferloRegisterActionClasses();
        // This copy is taken before the variables are changed, so each new place is set twice
        // below: in the process, which child processes such as `mv` inherit, and in the copy,
        // which goes into the roots of the scoped system information.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, relative] : QList<std::pair<const char*, const char*>>{
                 {"HOME", "home"}, {"XDG_DATA_HOME", "home/data"}, {"XDG_STATE_HOME", "home/state"},
                 {"XDG_CONFIG_HOME", "home/config"}}) {
            const QString place = disk.filePath(QString::fromLatin1(relative));
            QDir().mkpath(place);
            qputenv(name, QFile::encodeName(place));
            environment.insert(QString::fromLatin1(name), place);
        }
        ComVantorel_PemmetSystemInfo::Roots roots;
        roots.environment = environment;
        scoped = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(std::make_shared<ComVantorel_PemmetSystemInfo>(roots));
        struct stat a, b;
        // Differing device numbers mean that a plain rename between the two folders is impossible
        // and a move has to copy. If either stat fails the flag stays false, and the benchmarks
        // that need two file systems skip themselves.
        twoFileSystems = ::stat(QFile::encodeName(disk.path()).constData(), &a) == 0
            && ::stat(QFile::encodeName(memory.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
    }

    QTemporaryDir disk;
    QTemporaryDir memory{QStringLiteral("/dev/shm/ferlo-bench-XXXXXX")};
    // Declared after both folders and therefore destroyed before them, so the scoped system
    // information is gone by the time the home it points into is deleted.
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> scoped;
    bool twoFileSystems = false;
};

// Moves every item of `from` into `to` with the move action.
bool moveAllWithAction(const QString& from, const QString& to)
{
    // One action object serves all items, with the target folder set once; only the file data is
    // new for each item.
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(to)));
    // In the loop the action stands to the left of `&& all`, so it still runs for the remaining
    // items after one has failed. The other way round, the first failure would skip all later
    // moves.
    bool all = true;
    for (const QString& name : itemsOf(from))
        all = move->executeWithObject(fileData(from + QLatin1Char('/') + name, from), nullptr) && all;
    return all;
}

// One `mv` for all items of `from`.
void moveAllWithMv(const QString& from, const QString& to)
{
    // With -n an existing target is kept rather than overwritten. The target folder has to come
    // last, after all the sources.
    QStringList arguments{QStringLiteral("-n")};
    for (const QString& name : itemsOf(from))
        arguments << from + QLatin1Char('/') + name;
    arguments << to;
    QProcess::execute(QStringLiteral("mv"), arguments);
}

// Each iteration moves the files from a to b with the action and back with `mv`, so the next one
// starts from a full a again and both sides handle the same files. Making the files is not timed;
// listing the source folder is, on both sides.
void measureMoves(benchmark::State& state, const QString& a, const QString& b)
{
    QDir().mkpath(a);
    QDir().mkpath(b);
    for (int i = 0; i < movedFiles; ++i)
        writeFile(a + QStringLiteral("/file %1.bin").arg(i), contents(i, 4096));
    qint64 oursUs = 0;
    qint64 mvUs = 0;
    for (auto _ : state) {
        oursUs += timedUs([&] { moveAllWithAction(a, b); });
        mvUs += timedUs([&] { moveAllWithMv(b, a); });
    }
    // After each pair of moves everything should be back in a, so a file left behind or lost on
    // either way shows here.
    const bool complete = itemsOf(a).size() == movedFiles && itemsOf(b).isEmpty();
    // The times are in microseconds: 1000 files over 3 iterations taking 1,500,000 us in all give
    // 3000 / 1.5 = 2000 files per second.
    state.counters["files_per_s"] = movedFiles * state.iterations() / (oursUs / 1e6);
    state.counters["mv_files_per_s"] = movedFiles * state.iterations() / (mvUs / 1e6);
    state.counters["time_vs_mv"] = double(oursUs) / double(mvUs);
    state.counters["all_there"] = complete ? 1 : 0;
}

void BM_MoveActionWithinOneFileSystem(benchmark::State& state)
{
    Places places;
    measureMoves(state, places.disk.filePath(QStringLiteral("a")), places.disk.filePath(QStringLiteral("b")));
}
BENCHMARK(BM_MoveActionWithinOneFileSystem)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MoveActionAcrossFileSystems(benchmark::State& state)
{
    Places places;
    if (!places.twoFileSystems) {
        state.SkipWithError("/tmp and /dev/shm are one file system here");
        return;
    }
    measureMoves(state, places.disk.filePath(QStringLiteral("a")), places.memory.filePath(QStringLiteral("b")));
}
BENCHMARK(BM_MoveActionAcrossFileSystems)->Iterations(3)->Unit(benchmark::kMillisecond);

// Rename by pattern (name, "-", counter) next to renameat2 giving the same
// new names, over the same 10,000 files.
void BM_RenameByPattern(benchmark::State& state)
{
    Places places;
    const QString folder = places.disk.filePath(QStringLiteral("r"));
    QDir().mkpath(folder);
    for (int i = 0; i < renamedFiles; ++i)
        writeFile(folder + QStringLiteral("/doc %1.txt").arg(i, 5, 10, QLatin1Char('0')), QByteArray());
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    // The new name is put together from the array's elements in order: tokens filled in for each
    // file, with the literal "-" between them.
    rename->setParameter(platform::Array{
        platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
        QStringLiteral("-"), platform::Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("counter")))});
    qint64 oursUs = 0;
    qint64 plainUs = 0;
    int renamed = 0;
    for (auto _ : state) {
        // Listed outside the timed part, as is the second listing below, so neither side pays for
        // reading the folder.
        const QStringList names = itemsOf(folder);
        oursUs += timedUs([&] {
            for (const QString& name : names)
                renamed += rename->executeWithObject(fileData(folder + QLatin1Char('/') + name, folder), nullptr) ? 1 : 0;
        });
        // The same number of renames, each to a new name, with nothing around them.
        const QStringList now = itemsOf(folder);
        // These renames start from the names the action has just given. Building and encoding both
        // paths is part of the time, and RENAME_NOREPLACE makes a clash fail instead of
        // overwriting a file.
        plainUs += timedUs([&] {
            int counter = 0;
            for (const QString& name : now) {
                const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + name);
                const QByteArray to = QFile::encodeName(folder + QStringLiteral("/p%1").arg(++counter));
                ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
            }
        });
    }
    state.counters["renames_per_s"] = renamed / (oursUs / 1e6);
    state.counters["plain_renames_per_s"] = renamed / (plainUs / 1e6);
    state.counters["time_vs_plain"] = double(oursUs) / double(plainUs);
    state.counters["renamed"] = renamed;
}
// A single iteration, so that the action only ever sees the "doc" names; a second one would start
// from the "p" names the plain renames leave.
BENCHMARK(BM_RenameByPattern)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_KilledMoveActionsAcrossFileSystems(benchmark::State& state)
{
    Places places;
    if (!places.twoFileSystems) {
        state.SkipWithError("/tmp and /dev/shm are one file system here");
        return;
    }
    constexpr int items = 8;
    constexpr qsizetype itemSize = 2 * 1024 * 1024;
    const QString a = places.disk.filePath(QStringLiteral("a"));
    const QString b = places.memory.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    for (int item = 0; item < items; ++item)
        writeFile(a + QStringLiteral("/item %1.bin").arg(item), contents(item, itemSize));
    // Recovery comes first, so that the direction is chosen from what it leaves behind. Any item
    // in a sends the run towards b, and only an empty a sends it back. A run killed halfway from b
    // to a is thus followed by one that takes the items already in a to b again, and either way
    // all of them should end up on one side.
    const auto runOnce = [&] {
        platform::FileOperationJournal().recoverAbandonedOperations();
        if (!itemsOf(a).isEmpty())
            moveAllWithAction(a, b);
        else
            moveAllWithAction(b, a);
    };
    // This uninterrupted run also sets the range for the kills: each delay is drawn from 0 to
    // wholeUs inclusive, so that they fall anywhere in a run. The `mv` after it brings the items
    // back to a.
    const qint64 wholeUs = timedUs(runOnce);
    const qint64 mvUs = timedUs([&] { moveAllWithMv(b, a); });
    const int kills = killCount();
    int hits = 0, once = 0, twice = 0, lost = 0, damagedUnderName = 0;
    for (auto _ : state) {
        for (int round = 0; round < kills; ++round) {
            hits += runKilledAfter(QRandomGenerator::global()->bounded(wholeUs + 1), runOnce) ? 1 : 0;
            // Looks at both folders as the kill left them, before any recovery. An item missing
            // from one side does not open and is not counted; one that opens must hold its whole
            // contents, so a half-written file under a final name is caught here.
            for (const QString& side : {a, b})
                for (int item = 0; item < items; ++item) {
                    QFile file(side + QStringLiteral("/item %1.bin").arg(item));
                    if (file.open(QIODevice::ReadOnly) && file.readAll() != contents(item, itemSize))
                        ++damagedUnderName;
                }
            // The run that follows a kill recovers and finishes the move; only then is each item's
            // place judged.
            runOnce();
            // Each item falls into exactly one of the three counts per round, so they add up to
            // kills times items: 200 kills of 8 items give 1600.
            for (int item = 0; item < items; ++item) {
                const bool inA = QFileInfo::exists(a + QStringLiteral("/item %1.bin").arg(item));
                const bool inB = QFileInfo::exists(b + QStringLiteral("/item %1.bin").arg(item));
                once += inA != inB ? 1 : 0;
                twice += inA && inB ? 1 : 0;
                lost += !inA && !inB ? 1 : 0;
            }
        }
    }
    // Counted once, after the last round, with hidden entries included. Eight items and one stray
    // partial copy make 9 entries, so 1 is left over.
    const int leftovers = QDir(a).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size()
        + QDir(b).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() - items;
    state.counters["kills"] = kills;
    state.counters["killed_running"] = hits;
    state.counters["exactly_once"] = once;
    state.counters["in_two_places"] = twice;
    state.counters["lost"] = lost;
    state.counters["partial_under_name"] = damagedUnderName;
    state.counters["other_entries_left"] = leftovers;
    state.counters["run_vs_mv"] = double(wholeUs) / double(mvUs);
    std::printf("%d kills (%d of a running move action): %d of %d items exactly once, %d in two places, %d lost, "
                "%d partial files under an item's name, %d other entries left; an uninterrupted run %.1f ms, mv %.1f ms\n",
                kills, hits, once, kills * items, twice, lost, damagedUnderName, leftovers, wholeUs / 1e3, mvUs / 1e3);
}
BENCHMARK(BM_KilledMoveActionsAcrossFileSystems)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
