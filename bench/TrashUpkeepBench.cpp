// The worker's Trash upkeep, side by side with plain system calls in one run:
// a whole worker run over a home Trash of 10,000 trashed items with the age
// purge on (nothing old enough to go, so every item gets its fire time) and
// the size limit on (the trim lists, measures and dates every item and
// deletes the ten oldest, which are put back between rounds), next to a
// readdir + statx walk of the same Trash that also reads every info file.

#include "bench/WorkerBenchSupport.h"

#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/files/TrashFolder.h"
#include "model/rules/RuleSet.h"
#include "pemmet/Measurement.h"
#include "pemmet/Registration.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/Unit.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/TrashInfo.h"
#include "worker/WorkerRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Dictionary;
using platform::Value;

namespace {

constexpr int itemCount = 10000;
constexpr int itemBytes = 100;
constexpr int trimmedPerRun = 10;

QString itemName(int index)
{
    return QStringLiteral("item-%1.txt").arg(index, 6, 10, QLatin1Char('0'));
}

bool writeBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Item `index` trashed `index` minutes plus a day ago, with its info file;
// item 0 is the oldest.
void trashItem(const QString& trash, int index)
{
    const QString name = itemName(index);
    const double now = platform::Clock::currentDate().timeIntervalSinceReferenceDate();
    const platform::TrashInfo info(QStringLiteral("/home/someone/") + name,
                                   platform::Date(now - 86400.0 - (itemCount - index) * 60.0));
    writeBytes(trash + QStringLiteral("/files/") + name, QByteArray(itemBytes, 'x'));
    writeBytes(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"), info.toData());
}

// A home of its own (XDG folders in a temporary folder, set before anything
// reads them) whose Trash holds the items, and the Trash settings.
const QString& benchTrash()
{
    static QTemporaryDir home;
    static QString trash;
    if (!trash.isEmpty())
        return trash;
    useBenchHome(home.path());
    trash = home.path() + QStringLiteral("/XDG_DATA_HOME/Trash");
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    for (int i = 0; i < itemCount; ++i)
        trashItem(trash, i);

    const auto archived = [](double amount, const std::shared_ptr<ComVantorel_PemmetUnit>& unit) {
        return Value(platform::KeyedArchiver::archivedData(
            Value(std::make_shared<ComVantorel_PemmetMeasurement>(amount, unit))));
    };
    const auto preferences = ComVantorel_FerloCommon::preferences();
    preferences->setValue(QStringLiteral("TrashPurgeOldFiles"), true);
    preferences->setValue(QStringLiteral("TrashOldFilesMaxAge"), archived(1000, ComVantorel_PemmetUnit::timeUnits().at(3)));
    preferences->setValue(QStringLiteral("TrashMaintainMaxSize"), true);
    preferences->setValue(QStringLiteral("TrashMaxSize"),
                          archived(double(itemCount - trimmedPerRun) * itemBytes,
                                   ComVantorel_PemmetUnit::dataCapacityUnits().at(0)));
    return trash;
}

// Only the bench's own Trash may be kept: a Trash of this user on another
// volume of the machine would be trimmed too.
bool onlyTheBenchTrash()
{
    return ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectories().size() == 1;
}

void runTrashUpkeep()
{
    ComVantorel_FerloFolder::resetProcessState();
    ComVantorel_FerloWorkerRun run(ComVantorel_FerloFolder::trashFolder()->identifier(), false,
                                   std::make_shared<AlwaysRunningScheduler>(), std::make_shared<NoPause>());
    if (run.acquireFolderLock() && run.setUpWorker())
        run.run();
}

qint64 plainWalk(const QString& trash)
{
    qint64 bytes = 0;
    DIR* dir = ::opendir(QFile::encodeName(trash + QStringLiteral("/files")).constData());
    const int info = ::open(QFile::encodeName(trash + QStringLiteral("/info")).constData(), O_RDONLY | O_DIRECTORY);
    if (!dir || info < 0)
        return 0;
    const int fd = ::dirfd(dir);
    char buffer[4096];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct statx status {};
        ::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status);
        const QByteArray infoName = QByteArray(entry->d_name) + ".trashinfo";
        const int file = ::openat(info, infoName.constData(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            bytes += ::read(file, buffer, sizeof buffer);
            ::close(file);
        }
    }
    ::closedir(dir);
    ::close(info);
    return bytes;
}

void BM_PlainTrashWalk10k(benchmark::State& state)
{
    const QString trash = benchTrash();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainWalk(trash));
}
BENCHMARK(BM_PlainTrashWalk10k)->Unit(benchmark::kMillisecond);

void BM_TrashUpkeep10k(benchmark::State& state)
{
    const QString trash = benchTrash();
    if (!onlyTheBenchTrash()) {
        state.SkipWithError("this user has a Trash on another volume, which the run would trim");
        return;
    }
    runTrashUpkeep(); // the database of the items, as every later run finds it
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < trimmedPerRun; ++i)
            trashItem(trash, i);
        state.ResumeTiming();
        runTrashUpkeep();
    }
    state.counters["left"] = double(QDir(trash + QStringLiteral("/files")).count() - 2);
}
BENCHMARK(BM_TrashUpkeep10k)->Unit(benchmark::kMillisecond);

} // namespace
