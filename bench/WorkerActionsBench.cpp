// Whole worker runs whose rules act, each beside a plain loop doing the same
// work with system calls in the same run:
// - a first run over 10,000, 30,000 and 100,000 files with one rule moving
//   the tenth that are PDFs, next to scandir + statx + renameat2 of the
//   matches (the growth from 30,000 to 100,000 shows any step that costs
//   the folder's size per match); a second run over the moved folder; and
//   the first and second run at 300,000 files beside those at 100,000, with
//   the plain loop's own growth between the two sizes;
// - a first run over 10,000 files with one rule giving each a date prefix,
//   next to statx + strftime + renameat2;
// - the question "is this item open elsewhere" asked of 1,000 items, through
//   the worker's index of open files and through a scan per item, next to
//   an lstat of each;
// - the log line of each item acted on, 10,000 "[File Event]" lines through
//   the run's event logger, next to write() of the same lines;
// - a run over 100,000 files known from an earlier run, 1,000 of which were
//   replaced at their names (an editor's save) and 1,000 of which are new and
//   rewritten by a `sed -i` script rule, next to a walk of the folder that
//   runs the same script on the same files.
// The settle pause and the sleeps between passes take no time here.

#include "bench/BaselineRatio.h"
#include "bench/WorkerBenchSupport.h"

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/actions/ShellScriptAction.h"
#include "model/engine/EventLogger.h"
#include "model/files/Common.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/FilenameFormatToken.h"
#include "pemmet/Logging.h"
#include "platform/files/OpenFileIndex.h"
#include "platform/files/OpenFileScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

using platform::Value;

namespace {

QString pathIn(const QString& name) { return benchHome() + QLatin1Char('/') + name; }

// `count` small files, every tenth a PDF; made once per program run.
void makeFiles(const QString& folder, int count)
{
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file-%06d.%s", i, i % 10 == 0 ? "pdf" : "txt");
        const int fd = ::open((base + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(fd, name, std::strlen(name));
        ::close(fd);
    }
}

// The names in `folder`, without "." and "..".
std::vector<QByteArray> namesIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// Each entry of `folder` as scandir lists it, read with statx (`mask`,
// link not followed) through a descriptor of the folder: the plain walk the
// worker's runs are set beside. `visit(dir, name, info)` for each entry it
// could read; names beginning with "." (among them "." and "..") are read
// and visited only `withHidden`.
template <typename Visit>
void forEachEntryRead(const QByteArray& folder, unsigned mask, bool withHidden, Visit&& visit)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dirent** entries = nullptr;
    const int found = ::scandir(folder.constData(), &entries, nullptr, nullptr);
    for (int i = 0; i < found; ++i) {
        const char* name = entries[i]->d_name;
        struct statx info {};
        if ((withHidden || name[0] != '.') && ::statx(dir, name, AT_SYMLINK_NOFOLLOW, mask, &info) == 0)
            visit(dir, name, info);
        std::free(entries[i]);
    }
    std::free(entries);
    ::close(dir);
}

// Moves every item of `from` back into `to`.
void moveAllBack(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    for (const QByteArray& name : namesIn(source))
        ::rename((source + '/' + name).constData(), (target + '/' + name).constData());
}

platform::PredicatePtr condition(const char* attribute, ComVantorel_FerloOperator::Type type, const Value& value)
{
    return ferloPredicateWithAttribute(QString::fromLatin1(attribute),
                                       ComVantorel_FerloOperator(type, ComVantorel_FerloOperator::direct), value, nullptr);
}

// A watched folder with one rule: `criterion` -> `action`.
ComVantorel_FerloFolder::Ptr watchedFolder(const QString& path, const platform::PredicatePtr& criterion,
                                           const ComVantorel_FerloActionPtr& action)
{
    auto folder = ComVantorel_FerloFolder::sourceFolderWithPath(path);
    ComVantorel_FerloCommon::writeSourceFolders(platform::Array{Value(folder)});
    auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("The rule"));
    rule->setCriteria(platform::Array{Value(criterion)});
    rule->setActions(platform::Array{Value(action)});
    set->rules().append(Value(rule));
    set->flush();
    ComVantorel_FerloRuleSet::deleteAllRules();
    return folder;
}

// ---- Moving the PDFs ----------------------------------------------------------------

struct MoveSetup {
    QString source;
    QString target;
};

MoveSetup moveSetup(int count)
{
    const MoveSetup setup{pathIn(QStringLiteral("moves-%1").arg(count)), pathIn(QStringLiteral("pdfs-%1").arg(count))};
    makeFiles(setup.source, count);
    QDir().mkpath(setup.target);
    moveAllBack(setup.target, setup.source);
    return setup;
}

ComVantorel_FerloFolder::Ptr pdfMovingFolder(const MoveSetup& setup)
{
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(setup.target)));
    return watchedFolder(setup.source, condition("extension", ComVantorel_FerloOperator::equalTo, Value(QStringLiteral("pdf"))),
                         move);
}

void BM_PlainMoves(benchmark::State& state)
{
    const MoveSetup setup = moveSetup(int(state.range(0)));
    const QByteArray source = QFile::encodeName(setup.source);
    const QByteArray target = QFile::encodeName(setup.target);
    for (auto _ : state) {
        state.PauseTiming();
        moveAllBack(setup.target, setup.source);
        state.ResumeTiming();
        const int to = ::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        forEachEntryRead(source, STATX_BASIC_STATS | STATX_BTIME, true,
                         [to](int from, const char* name, const struct statx& info) {
                             const std::size_t length = std::strlen(name);
                             if (length > 4 && std::strcmp(name + length - 4, ".pdf") == 0 && S_ISREG(info.stx_mode))
                                 ::renameat2(from, name, to, name, RENAME_NOREPLACE);
                         });
        ::close(to);
    }
}
BENCHMARK(BM_PlainMoves)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_WorkerFirstRunMoves(benchmark::State& state)
{
    const MoveSetup setup = moveSetup(int(state.range(0)));
    const auto folder = pdfMovingFolder(setup);
    for (auto _ : state) {
        state.PauseTiming();
        moveAllBack(setup.target, setup.source);
        QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*folder));
        state.ResumeTiming();
        runWorker(folder);
    }
    state.counters["moved"] = double(namesIn(QFile::encodeName(setup.target)).size());
}
BENCHMARK(BM_WorkerFirstRunMoves)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The run after the first: nothing left to move, the database read and kept.
void BM_WorkerSecondRunMoves(benchmark::State& state)
{
    const MoveSetup setup = moveSetup(int(state.range(0)));
    const auto folder = pdfMovingFolder(setup);
    QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*folder));
    runWorker(folder);
    for (auto _ : state)
        runWorker(folder);
}
BENCHMARK(BM_WorkerSecondRunMoves)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool moveRatios
    = ferloCompareWithBaseline("BM_WorkerFirstRunMoves/10000", "BM_PlainMoves/10000", 8.0)
      && ferloCompareWithBaseline("BM_WorkerFirstRunMoves/30000", "BM_PlainMoves/30000", 8.0)
      && ferloCompareWithBaseline("BM_WorkerFirstRunMoves/100000", "BM_PlainMoves/100000", 8.0)
      && ferloCompareWithBaseline("BM_WorkerFirstRunMoves/300000", "BM_WorkerFirstRunMoves/100000", 3.3)
      && ferloCompareWithBaseline("BM_WorkerSecondRunMoves/300000", "BM_WorkerSecondRunMoves/100000", 3.3)
      // The kernel's own growth over the same folders: a large directory and
      // a working set beyond the caches cost the plain loop more per file too.
      && ferloCompareWithBaseline("BM_PlainMoves/300000", "BM_PlainMoves/100000", ferloNoGoal);

// ---- A date prefix for every file -----------------------------------------------------

const int prefixedFiles = 10000;

// Takes the prefix (up to the first space) off every name again.
void unprefixAll(const QByteArray& folder)
{
    for (const QByteArray& name : namesIn(folder)) {
        const qsizetype space = name.indexOf(' ');
        if (space >= 0)
            ::rename((folder + '/' + name).constData(), (folder + '/' + name.mid(space + 1)).constData());
    }
}

void BM_PlainDatePrefixes(benchmark::State& state)
{
    const QString path = pathIn(QStringLiteral("prefixes"));
    makeFiles(path, prefixedFiles);
    const QByteArray folder = QFile::encodeName(path);
    for (auto _ : state) {
        state.PauseTiming();
        unprefixAll(folder);
        state.ResumeTiming();
        forEachEntryRead(folder, STATX_BASIC_STATS, false, [](int dir, const char* name, const struct statx& info) {
            const std::time_t modified = info.stx_mtime.tv_sec;
            struct tm local {};
            ::localtime_r(&modified, &local);
            char renamed[300];
            const std::size_t length = std::strftime(renamed, sizeof renamed, "%Y-%m-%d ", &local);
            std::snprintf(renamed + length, sizeof renamed - length, "%s", name);
            ::renameat2(dir, name, dir, renamed, RENAME_NOREPLACE);
        });
    }
}
BENCHMARK(BM_PlainDatePrefixes)->Unit(benchmark::kMillisecond);

void BM_WorkerFirstRunDatePrefixes(benchmark::State& state)
{
    const QString path = pathIn(QStringLiteral("prefixes"));
    makeFiles(path, prefixedFiles);
    const QByteArray folder = QFile::encodeName(path);
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    rename->setParameter(platform::Array{
        Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("dateModified"))), QStringLiteral(" "),
        Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
        Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
    const auto watched = watchedFolder(
        path, condition("displayName", ComVantorel_FerloOperator::beginsWith, Value(QStringLiteral("file-"))), rename);
    for (auto _ : state) {
        state.PauseTiming();
        unprefixAll(folder);
        QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*watched));
        state.ResumeTiming();
        runWorker(watched);
    }
    qsizetype prefixed = 0;
    for (const QByteArray& name : namesIn(folder))
        prefixed += name.contains(' ') ? 1 : 0;
    state.counters["prefixed"] = double(prefixed);
}
BENCHMARK(BM_WorkerFirstRunDatePrefixes)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool prefixRatios
    = ferloCompareWithBaseline("BM_WorkerFirstRunDatePrefixes", "BM_PlainDatePrefixes", 8.0);

// ---- Is it open elsewhere? ----------------------------------------------------------------

const int askedItems = 1000;

QStringList askedPaths()
{
    const QString path = pathIn(QStringLiteral("asked"));
    makeFiles(path, askedItems);
    QStringList paths;
    for (const QByteArray& name : namesIn(QFile::encodeName(path)))
        paths.append(path + QLatin1Char('/') + QFile::decodeName(name));
    return paths;
}

void BM_PlainLstatOfEachItem(benchmark::State& state)
{
    const QStringList paths = askedPaths();
    for (auto _ : state) {
        for (const QString& path : paths) {
            struct stat info;
            benchmark::DoNotOptimize(::lstat(QFile::encodeName(path).constData(), &info));
        }
    }
}
BENCHMARK(BM_PlainLstatOfEachItem)->Unit(benchmark::kMillisecond);

void BM_OpenFileIndexEachItem(benchmark::State& state)
{
    const QStringList paths = askedPaths();
    for (auto _ : state) {
        platform::OpenFileIndex index;
        platform::Error error;
        for (const QString& path : paths)
            benchmark::DoNotOptimize(index.isOpenNow(path, &error));
        state.counters["scans"] = index.scanCount();
    }
}
BENCHMARK(BM_OpenFileIndexEachItem)->Unit(benchmark::kMillisecond);

// How it was: a scan of every process's descriptors per item.
void BM_OpenFileScanEachItem(benchmark::State& state)
{
    const QStringList paths = askedPaths();
    for (auto _ : state) {
        platform::Error error;
        for (const QString& path : paths)
            benchmark::DoNotOptimize(platform::OpenFileScanner::isBusy(path, &error));
    }
}
BENCHMARK(BM_OpenFileScanEachItem)->Unit(benchmark::kMillisecond)->Iterations(1);

// The index pays one scan of /proc for the 1,000 items; a scan per item
// (BM_OpenFileScanEachItem, shown for comparison) paid a thousand.
[[maybe_unused]] const bool openRatios
    = ferloCompareWithBaseline("BM_OpenFileIndexEachItem", "BM_PlainLstatOfEachItem", 20.0);

// ---- The log line of each item acted on --------------------------------------------

constexpr int loggedEvents = 10000;

// An empty log of its own, opened as the programs open the shared one.
int openEmptyLog(const char* name)
{
    const QByteArray path = QFile::encodeName(pathIn(QString::fromLatin1(name)));
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

QString renamedPath(int i, bool dated)
{
    char name[48];
    std::snprintf(name, sizeof name, "%sfile-%06d.txt", dated ? "2026-12-13 " : "", i);
    return pathIn(QStringLiteral("renamed/") + QString::fromLatin1(name));
}

void BM_PlainLogLineWrites(benchmark::State& state)
{
    std::vector<QByteArray> lines;
    for (int i = 0; i < loggedEvents; ++i)
        lines.push_back("2026-12-13 09:00:00.000 ferloworker[4242] [File Event] File renamed: "
                        + QFile::encodeName(renamedPath(i, false)) + " renamed to "
                        + QFile::encodeName(renamedPath(i, true)) + ".\n");
    const int fd = openEmptyLog("plain.log");
    for (auto _ : state) {
        for (const QByteArray& line : lines)
            benchmark::DoNotOptimize(::write(fd, line.constData(), size_t(line.size())));
        state.PauseTiming();
        benchmark::DoNotOptimize(::ftruncate(fd, 0));
        state.ResumeTiming();
    }
    ::close(fd);
}
BENCHMARK(BM_PlainLogLineWrites)->Unit(benchmark::kMillisecond);

void BM_EventLogLines(benchmark::State& state)
{
    std::vector<platform::Array> objects;
    for (int i = 0; i < loggedEvents; ++i)
        objects.push_back(platform::Array{Value(renamedPath(i, false)),
                                          Value(ComVantorel_FerloFileData::fileDataWithPath(renamedPath(i, true)))});
    const int fd = openEmptyLog("events.log");
    PemmetInitializeLogging(fd);
    ComVantorel_FerloEventLogger logger;
    const QString title = QStringLiteral("File renamed");
    const QString format = QStringLiteral("%@ renamed to %@.");
    for (auto _ : state) {
        for (const platform::Array& renamed : objects)
            logger.logEvent(ComVantorel_FerloEventLogger::fileEvent, title, format, renamed, renamed.at(1));
        state.PauseTiming();
        benchmark::DoNotOptimize(::ftruncate(fd, 0));
        state.ResumeTiming();
    }
    PemmetTerminateLogging();
    ::close(fd);
}
BENCHMARK(BM_EventLogLines)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool logRatios
    = ferloCompareWithBaseline("BM_EventLogLines", "BM_PlainLogLineWrites", ferloNoGoal);

// ---- Files replaced at their names beside a sed -i rule -----------------------------------

const int knownFiles = 100000;
const int replacedFiles = 1000;
const int rewrittenFiles = 1000;
const char* const rewrite = "sed -i 's/$/ x/' \"$1\"\n";

// Each round: 1,000 of the known files replaced at their names by new ones
// (written beside, renamed over), and 1,000 new files for the script rule,
// named for the round so that none is known yet; the last round's go.
void prepareRound(const QByteArray& folder)
{
    // Numbered across the program's benchmarks and repetitions: a name
    // used before would be a known file replaced at its name.
    static int round = 0;
    ++round;
    for (int i = 0; i < replacedFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file-%06d.txt", i * (knownFiles / replacedFiles) + 1);
        const QByteArray target = folder + '/' + name;
        const QByteArray saved = target + ".swp";
        const int fd = ::open(saved.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        [[maybe_unused]] const ssize_t written = ::write(fd, "saved\n", 6);
        ::close(fd);
        ::rename(saved.constData(), target.constData());
    }
    for (const QByteArray& name : namesIn(folder)) {
        if (name.startsWith("sed-"))
            ::unlink((folder + '/' + name).constData());
    }
    for (int i = 0; i < rewrittenFiles; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "sed-%d-%04d.txt", round, i);
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        [[maybe_unused]] const ssize_t written = ::write(fd, "line\n", 5);
        ::close(fd);
    }
}

// How many of the round's files the script rewrote.
int rewrittenIn(const QByteArray& folder)
{
    int rewritten = 0;
    for (const QByteArray& name : namesIn(folder)) {
        QFile file(QFile::decodeName(folder + '/' + name));
        if (name.startsWith("sed-") && file.open(QIODevice::ReadOnly) && file.readAll() == "line x\n")
            ++rewritten;
    }
    return rewritten;
}

// The script on one file as a shell action runs it: /bin/sh, the path as $1.
void runRewrite(const QByteArray& path)
{
    const char* argv[] = {"/bin/sh", "-c", rewrite, "sh", path.constData(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return;
    int status = 0;
    ::waitpid(child, &status, 0);
}

void BM_PlainRewritesBesideReplacedFiles(benchmark::State& state)
{
    const QString path = pathIn(QStringLiteral("rewrites"));
    makeFiles(path, knownFiles);
    const QByteArray folder = QFile::encodeName(path);
    for (auto _ : state) {
        state.PauseTiming();
        prepareRound(folder);
        state.ResumeTiming();
        forEachEntryRead(folder, STATX_BASIC_STATS | STATX_BTIME, false,
                         [&folder](int, const char* name, const struct statx&) {
                             if (std::strncmp(name, "sed-", 4) == 0)
                                 runRewrite(folder + '/' + name);
                         });
    }
    state.counters["rewritten"] = double(rewrittenIn(folder));
}
BENCHMARK(BM_PlainRewritesBesideReplacedFiles)->Unit(benchmark::kMillisecond);

void BM_WorkerRewritesBesideReplacedFiles(benchmark::State& state)
{
    const QString path = pathIn(QStringLiteral("rewrites"));
    makeFiles(path, knownFiles);
    const QByteArray folder = QFile::encodeName(path);
    auto script = std::make_shared<ComVantorel_FerloShellScriptAction>();
    script->setParameter(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), QByteArray(rewrite)));
    const auto watched = watchedFolder(
        path, condition("displayName", ComVantorel_FerloOperator::beginsWith, Value(QStringLiteral("sed-"))), script);
    // Every file known, as after the runs before.
    QFile::remove(ComVantorel_FerloCommon::dbPathForFolder(*watched));
    runWorker(watched);
    for (auto _ : state) {
        state.PauseTiming();
        prepareRound(folder);
        state.ResumeTiming();
        runWorker(watched);
    }
    state.counters["rewritten"] = double(rewrittenIn(folder));
}
BENCHMARK(BM_WorkerRewritesBesideReplacedFiles)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool rewriteRatios =
    ferloCompareWithBaseline("BM_WorkerRewritesBesideReplacedFiles", "BM_PlainRewritesBesideReplacedFiles", ferloNoGoal);

} // namespace
