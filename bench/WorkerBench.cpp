// The worker, side by side with plain system calls in one run:
// - a first and a second full pass over a folder of 10,000 files with ten
//   cheap rules (name, extension, size, dates, tags; none matches), next to a
//   readdir + statx + getxattr walk of the same folder;
// - a first pass over the same number of files in 100 folders two levels
//   down, which a rule makes the worker go into, next to the same plain walk
//   going down through descriptors (openat, fdopendir);
// - a second pass over 100,000 unchanged files, next to the plain walk of
//   them plus reading the bytes of the database the pass reads, and, next
//   to the same baseline, the floor of any pass that parses that database:
//   expat parsing its bytes plus the plain walk;
// - writing and reading a file database of 100,000 records, next to writing
//   and reading the same number of bytes, the making of its text alone next
//   to copying as many bytes, and the reading next to expat reading and
//   parsing the same bytes with callbacks that do nothing;
// - the peak resident memory of a first and a second run over 100,000
//   files (each in a child process; the second reads the database the first
//   wrote), next to that of a child that only walks the folder.

#include "bench/BaselineRatio.h"
#include "bench/WorkerBenchSupport.h"

#include "model/actions/Action.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"
#include "model/engine/FileDB.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleSet.h"
#include "pemmet/Registration.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "worker/WorkerRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using platform::Dictionary;
using platform::Value;

namespace {

void makeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/file-%1.txt").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(i) + "\n") < 0)
            return;
        file.close();
        if (i % 10 == 0)
            ::setxattr(QFile::encodeName(name).constData(), "user.xdg.tags", "Red,Project", 11, 0);
    }
}

platform::PredicatePtr condition(const char* attribute, ComVantorel_FerloOperator::Type type, const Value& value)
{
    return ferloPredicateWithAttribute(QString::fromLatin1(attribute),
                                       ComVantorel_FerloOperator(type, ComVantorel_FerloOperator::direct), value, nullptr);
}

// 100 folders "d-<a>/d-<b>" (a, b from 0 to 9) of `perFolder` files each.
void makeTree(const QString& root, int perFolder)
{
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b)
            makeFiles(root + QStringLiteral("/d-%1/d-%2").arg(a).arg(b), perFolder);
    }
}

// A watched folder of `count` files with ten cheap rules that match nothing;
// `tree` spreads the files over the folders of makeTree and adds a first
// rule that goes into every folder.
ComVantorel_FerloFolder::Ptr watchedFolder(const QString& name, int count, bool tree = false)
{
    const QString path = benchHome() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        if (tree)
            makeTree(path, count / 100);
        else
            makeFiles(path, count);
    }
    auto folder = ComVantorel_FerloFolder::sourceFolderWithPath(path);
    ComVantorel_FerloCommon::writeSourceFolders(platform::Array{Value(folder)});
    auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    if (tree) {
        ferloRegisterActionClasses();
        auto enter = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
        enter->setCriteria(platform::Array{
            Value(condition("fileType", ComVantorel_FerloOperator::equalTo, Value(QStringLiteral("Directory"))))});
        enter->setActions(platform::Array{Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
        set->rules().append(Value(enter));
    }
    const platform::Date old(-400000000.0);
    const QList<platform::PredicatePtr> conditions = {
        condition("displayName", ComVantorel_FerloOperator::equalTo, Value(QStringLiteral("nothing.txt"))),
        condition("extension", ComVantorel_FerloOperator::equalTo, Value(QStringLiteral("xyz"))),
        condition("displayName", ComVantorel_FerloOperator::beginsWith, Value(QStringLiteral("zz"))),
        condition("extension", ComVantorel_FerloOperator::equalTo, Value(QStringLiteral("pdf"))),
        condition("size", ComVantorel_FerloOperator::greaterThan, Value(1000000000)),
        condition("size", ComVantorel_FerloOperator::greaterThan, Value(2000000000)),
        condition("modificationDate", ComVantorel_FerloOperator::lessThan, Value(old)),
        condition("creationDate", ComVantorel_FerloOperator::lessThan, Value(old)),
        condition("tags", ComVantorel_FerloOperator::contains, Value(QStringLiteral("Nope"))),
        condition("tags", ComVantorel_FerloOperator::contains, Value(QStringLiteral("Never"))),
    };
    for (int i = 0; i < conditions.size(); ++i) {
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Rule %1").arg(i));
        if (conditions[i])
            rule->setCriteria(platform::Array{Value(conditions[i])});
        rule->setActions(platform::Array{Value(std::make_shared<ComVantorel_FerloAction>())});
        set->rules().append(Value(rule));
    }
    set->flush();
    ComVantorel_FerloRuleSet::deleteAllRules();
    return folder;
}

qint64 plainWalk(const QString& folder)
{
    qint64 files = 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    const int fd = ::dirfd(dir);
    char tags[256];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct statx info {};
        ::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
        const QByteArray path = QFile::encodeName(folder) + '/' + entry->d_name;
        benchmark::DoNotOptimize(::lgetxattr(path.constData(), "user.xdg.tags", tags, sizeof tags));
        ++files;
    }
    ::closedir(dir);
    return files;
}

// Expat parsing `data` with callbacks for elements and text that do
// nothing: what reading a list's text costs at the least.
bool expatParse(const QByteArray& data)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    const XML_Status status = XML_Parse(parser, data.constData(), static_cast<int>(data.size()), XML_TRUE);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK;
}

void BM_PlainWalk10k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("tenk"), 10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainWalk(folder->path()));
}
BENCHMARK(BM_PlainWalk10k)->Unit(benchmark::kMillisecond);

void BM_WorkerFirstPass10k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("tenk"), 10000);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*folder));
        state.ResumeTiming();
        runWorker(folder);
    }
}
BENCHMARK(BM_WorkerFirstPass10k)->Unit(benchmark::kMillisecond);

void BM_WorkerSecondPass10k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("tenk"), 10000);
    runWorker(folder);
    for (auto _ : state)
        runWorker(folder);
}
BENCHMARK(BM_WorkerSecondPass10k)->Unit(benchmark::kMillisecond);

// The plain walk of the folder open at `dirFd` and of all folders below it.
qint64 plainTreeWalk(int dirFd, const QByteArray& path)
{
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir)
        return 0;
    qint64 files = 0;
    char tags[256];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct statx info {};
        ::statx(own, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info);
        const QByteArray childPath = path + '/' + entry->d_name;
        if (S_ISDIR(info.stx_mode)) {
            const int child = ::openat(own, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                files += plainTreeWalk(child, childPath);
                ::close(child);
            }
            continue;
        }
        benchmark::DoNotOptimize(::lgetxattr(childPath.constData(), "user.xdg.tags", tags, sizeof tags));
        ++files;
    }
    ::closedir(dir);
    return files;
}

void BM_PlainTreeWalk10k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("tree"), 10000, true);
    const QByteArray path = QFile::encodeName(folder->path());
    for (auto _ : state) {
        const int root = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        benchmark::DoNotOptimize(plainTreeWalk(root, path));
        ::close(root);
    }
}
BENCHMARK(BM_PlainTreeWalk10k)->Unit(benchmark::kMillisecond);

void BM_WorkerFirstPassTree10k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("tree"), 10000, true);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*folder));
        state.ResumeTiming();
        runWorker(folder);
    }
}
BENCHMARK(BM_WorkerFirstPassTree10k)->Unit(benchmark::kMillisecond);

// The watched folder of 100,000 files, with the database a first run wrote.
ComVantorel_FerloFolder::Ptr hundredThousandFiles()
{
    const auto folder = watchedFolder(QStringLiteral("hundredk"), 100000);
    if (!QFileInfo::exists(ComVantorel_FerloCommon::dbPathForFolder(*folder)))
        runWorker(folder);
    return folder;
}

// The bytes of the database of `folder`.
QByteArray databaseBytes(const ComVantorel_FerloFolder& folder)
{
    QByteArray bytes;
    platform::AtomicFile::read(ComVantorel_FerloCommon::dbPathForFolder(folder), qint64(1) << 30, &bytes);
    return bytes;
}

// The walk a second pass makes plus reading the database it loads, the
// least a pass that looks at every file and its record can do.
void BM_PlainWalkAndDatabaseBytes100k(benchmark::State& state)
{
    const auto folder = hundredThousandFiles();
    for (auto _ : state) {
        benchmark::DoNotOptimize(databaseBytes(*folder).size());
        benchmark::DoNotOptimize(plainWalk(folder->path()));
    }
}
BENCHMARK(BM_PlainWalkAndDatabaseBytes100k)->Unit(benchmark::kMillisecond);

void BM_WorkerSecondPass100k(benchmark::State& state)
{
    const auto folder = hundredThousandFiles();
    for (auto _ : state)
        runWorker(folder);
}
BENCHMARK(BM_WorkerSecondPass100k)->Unit(benchmark::kMillisecond);

// The floor of any pass that parses the whole database: expat parsing the
// bytes of the same database (callbacks that do nothing) plus the plain
// walk. Its ratio to the walk and the bytes shows how much of the second
// pass's goal parsing alone takes, and so what is left for making the
// records and evaluating the rules.
void BM_ExpatParseAndPlainWalk100k(benchmark::State& state)
{
    const auto folder = hundredThousandFiles();
    for (auto _ : state) {
        if (!expatParse(databaseBytes(*folder)))
            state.SkipWithError("expat could not parse the database");
        benchmark::DoNotOptimize(plainWalk(folder->path()));
    }
}
BENCHMARK(BM_ExpatParseAndPlainWalk100k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool passRatios = ferloCompareWithBaseline("BM_WorkerFirstPass10k", "BM_PlainWalk10k", 3.0)
    && ferloCompareWithBaseline("BM_WorkerSecondPass10k", "BM_PlainWalk10k", 1.5)
    && ferloCompareWithBaseline("BM_WorkerFirstPassTree10k", "BM_PlainTreeWalk10k", 3.0)
    && ferloCompareWithBaseline("BM_WorkerSecondPass100k", "BM_PlainWalkAndDatabaseBytes100k", 2.0)
    && ferloCompareWithBaseline("BM_ExpatParseAndPlainWalk100k", "BM_PlainWalkAndDatabaseBytes100k", ferloNoGoal);

// ---- The database ----------------------------------------------------------------

std::unique_ptr<ComVantorel_FerloFileDB> largeDatabase()
{
    auto database = ComVantorel_FerloFileDB::initWithPath(benchHome() + QStringLiteral("/big"));
    Dictionary contents = database->root().value(ComVantorel_FerloFileDB::Keys::contents).toDictionary();
    Dictionary map = database->root().value(ComVantorel_FerloFileDB::Keys::fileMap).toDictionary();
    using Keys = ComVantorel_FerloFileDB::Keys;
    for (int i = 0; i < 100000; ++i) {
        const QString name = QStringLiteral("file-%1.txt").arg(i, 6, 10, QLatin1Char('0'));
        const QString id = QStringLiteral("%1-17a2b3c4d5e6f708@1a2b3c4d").arg(1000000 + i);
        contents.setValue(name, Dictionary{{Keys::fileID, id},
                                           {Keys::dateAdded, platform::Date(7.5e8 + i)},
                                           {Keys::predictedProcessTime, 7.6e8 + i},
                                           {Keys::shouldPoll, false},
                                           {Keys::ruleSignature, platform::Array{Value(QStringLiteral(
                                                                     "{displayName == \"x\"}:{(teststamp:one,{})}"))}},
                                           {Keys::dateMatched, platform::Date(7.5e8 + i)}});
        map.setValue(id, Dictionary{{Keys::name, name}});
    }
    return database;
}

void BM_DatabaseWrite100k(benchmark::State& state)
{
    const auto database = largeDatabase();
    const QString path = benchHome() + QStringLiteral("/big.ferlodb");
    for (auto _ : state)
        database->writeToFile(path);
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_DatabaseWrite100k)->Unit(benchmark::kMillisecond);

void BM_DatabaseRead100k(benchmark::State& state)
{
    const QString path = benchHome() + QStringLiteral("/big.ferlodb");
    largeDatabase()->writeToFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComVantorel_FerloFileDB::initWithPath(benchHome() + QStringLiteral("/big"), path));
}
BENCHMARK(BM_DatabaseRead100k)->Unit(benchmark::kMillisecond);

// The baseline of the reading: expat reading the same file and parsing its
// bytes, with callbacks for elements and text that do nothing.
void BM_ExpatParse100k(benchmark::State& state)
{
    const QString path = benchHome() + QStringLiteral("/big.ferlodb");
    if (!QFileInfo::exists(path))
        largeDatabase()->writeToFile(path);
    for (auto _ : state) {
        QByteArray data;
        platform::AtomicFile::read(path, qint64(1) << 30, &data);
        if (!expatParse(data))
            state.SkipWithError("expat could not parse the database");
    }
}
BENCHMARK(BM_ExpatParse100k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool readRatio = ferloCompareWithBaseline("BM_DatabaseRead100k", "BM_ExpatParse100k", 2.0);

// The baseline: the same bytes written atomically (with fsync) and read back.
void BM_PlainBytesWriteAndRead100k(benchmark::State& state)
{
    const QString path = benchHome() + QStringLiteral("/big.ferlodb");
    if (!QFileInfo::exists(path))
        largeDatabase()->writeToFile(path);
    QByteArray data;
    platform::AtomicFile::read(path, qint64(1) << 30, &data);
    const QString copy = benchHome() + QStringLiteral("/copy.bin");
    for (auto _ : state) {
        platform::AtomicFile::write(copy, data);
        QByteArray back;
        platform::AtomicFile::read(copy, qint64(1) << 30, &back);
        benchmark::DoNotOptimize(back.size());
    }
}
BENCHMARK(BM_PlainBytesWriteAndRead100k)->Unit(benchmark::kMillisecond);

// The text of the same database alone, in the pieces the writer hands on
// (dropped here), next to copying as many bytes in pieces of that size into
// one buffer: how far making the text is from copying it.
void BM_DatabaseText100k(benchmark::State& state)
{
    const auto database = largeDatabase();
    for (auto _ : state) {
        qsizetype bytes = 0;
        platform::PropertyList::writeXml(database->root(), [&bytes](const QByteArray& piece) {
            bytes += piece.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_DatabaseText100k)->Unit(benchmark::kMillisecond);

void BM_PlainCopy100k(benchmark::State& state)
{
    const QString path = benchHome() + QStringLiteral("/big.ferlodb");
    if (!QFileInfo::exists(path))
        largeDatabase()->writeToFile(path);
    QByteArray data;
    platform::AtomicFile::read(path, qint64(1) << 30, &data);
    const qsizetype piece = qsizetype(1) << 20;
    QByteArray buffer(piece, Qt::Uninitialized);
    for (auto _ : state) {
        for (qsizetype at = 0; at < data.size(); at += piece)
            std::memcpy(buffer.data(), data.constData() + at, std::size_t(std::min(piece, data.size() - at)));
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_PlainCopy100k)->Unit(benchmark::kMillisecond);

// Making the text of the records costs about as much as the syscalls that
// put the same bytes on disk and read them back. The text against a plain
// copy (above) has no goal: it shows what is left to the writer itself.
[[maybe_unused]] const bool writeRatio
    = ferloCompareWithBaseline("BM_DatabaseWrite100k", "BM_PlainBytesWriteAndRead100k", 2.0);

// ---- Memory -------------------------------------------------------------------------

// The peak resident set (KiB) of a child running `work`. A forked child
// starts out with the parent's resident pages, and its rusage peak keeps
// them; so the child gives back the heap the parent freed, starts its peak
// afresh (clear_refs "5") and reports its own VmHWM. What the parent still
// holds shows in the plain walk's figure too.
long childPeakKiB(const std::function<void()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::malloc_trim(0);
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        work();
        long peak = -1;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                    break;
            std::fclose(status);
        }
        [[maybe_unused]] const ssize_t sent = ::write(pipeEnds[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long peak = -1;
    if (child < 0 || ::read(pipeEnds[0], &peak, sizeof peak) != ssize_t(sizeof peak))
        peak = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return peak;
}

void BM_WorkerPeakMemory100k(benchmark::State& state)
{
    const auto folder = watchedFolder(QStringLiteral("hundredk"), 100000);
    long worker = 0;
    long again = 0;
    long walk = 0;
    long read = 0;
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*folder);
    for (auto _ : state) {
        QFile::remove(database);
        worker = childPeakKiB([&] { runWorker(folder); });
        // The next run reads the database of 100,000 records the first wrote.
        again = childPeakKiB([&] { runWorker(folder); });
        walk = childPeakKiB([&] { plainWalk(folder->path()); });
        // The share of the second run's peak that reading the database takes.
        read = childPeakKiB([&] { ComVantorel_FerloFileDB::initWithPath(folder->path(), database); });
    }
    state.counters["worker_peak_MiB"] = double(worker) / 1024.0;
    state.counters["second_run_peak_MiB"] = double(again) / 1024.0;
    state.counters["walk_peak_MiB"] = double(walk) / 1024.0;
    state.counters["database_read_peak_MiB"] = double(read) / 1024.0;
}
BENCHMARK(BM_WorkerPeakMemory100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
