// The helper as a whole, run as the user runs it (the real FerloHelper and a
// worker built with the counting action kind, on a private bus), next to a
// plain inotify reader in the same run:
// - event-to-action latency over 1,000 files written one after another into
//   a watched folder (each written, closed, and handled before the next, and
//   the next written once the worker of the last one has ended): median and
//   99th percentile, beside the time a plain inotify reader needs to see the
//   same close; with the worker's pauses skipped
//   (FERLOWORKER_TEST_VIRTUAL_TIME), and over 20 files with its real pauses;
// - a burst of 1,000 files dropped at once (made in a scratch folder, then
//   renamed into the watched folder in a tight loop): files per second from
//   the first rename to the last action, with the worker's pauses skipped and
//   the scheduler's 1.0 s re-runs after events that came during a run taken
//   out, beside the rate at which a plain inotify reader sees the renames;
// - the helper idle for 60 s with 10 watched folders: CPU time and context
//   switches (wakeups) of all its threads, beside an inotify reader watching
//   the same folders (a child blocked in read on one inotify descriptor).

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/files/Registration.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "pemmet/Registration.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/worker/testkit/CountingAction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

using platform::Array;
using platform::Value;
using Clock = std::chrono::steady_clock;

namespace {

struct Setup {
    QTemporaryDir root;
    QString home;
    QString bundle;
    QString actionLog;
    QString busAddress;
    qint64 busPid = 0;
};

Setup& setup()
{
    static Setup s;
    static bool ready = false;
    if (ready)
        return s;
    ready = true;
    s.home = s.root.path();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(s.home + QLatin1Char('/') + QLatin1String(name)));
    qputenv("HOME", QFile::encodeName(s.home));
    pemmetRegisterClasses();
    ferloRegisterFileModelClasses();
    ComVantorel_FerloRuleSet::registerClasses();
    CountingAction::registerKind();
    s.bundle = s.home + QStringLiteral("/Ferlo.prefPane");
    QDir().mkpath(s.bundle + QStringLiteral("/Contents/bin"));
    QFile::copy(QStringLiteral(FERLO_BENCH_INFO_PLIST), s.bundle + QStringLiteral("/Contents/Info.plist"));
    QFile::link(QStringLiteral(FERLO_BENCH_WORKER), s.bundle + QStringLiteral("/Contents/bin/ferloworker"));
    s.actionLog = s.home + QStringLiteral("/actions.log");
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                              QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    bus.waitForFinished();
    const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
    s.busAddress = QString::fromUtf8(lines.value(0));
    s.busPid = lines.value(1).toLongLong();
    return s;
}

// Watched folders with one rule each that counts every ".txt" file, named
// `prefix` and a number, deployed unless `deploy` is false; their
// identifiers go to `identifiersOut`.
QStringList deployFolders(int count, QStringList* identifiersOut = nullptr,
                          const QString& prefix = QStringLiteral("Watched"), bool deploy = true)
{
    Setup& s = setup();
    Array folders;
    Array identifiers;
    QStringList paths;
    ComVantorel_FerloFolder::setSourceMode(true);
    for (int i = 0; i < count; ++i) {
        const QString path = s.home + QStringLiteral("/%1 %2").arg(prefix).arg(i);
        QDir().mkpath(path);
        const auto folder = ComVantorel_FerloFolder::folderWithPath(path);
        folders.append(Value(folder));
        identifiers.append(folder->identifier());
        if (identifiersOut)
            identifiersOut->append(folder->identifier());
        paths.append(path);
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Text"));
        platform::Error error;
        rule->setCriteria(Array{Value(ferloPredicateWithAttribute(
            QStringLiteral("name"),
            ComVantorel_FerloOperator(ComVantorel_FerloOperator::customSelector, ComVantorel_FerloOperator::direct,
                                      QStringLiteral("ferloContainsObject:")),
            Value(QStringLiteral(".txt")), &error))});
        rule->setActions(Array{Value(CountingAction::make(QStringLiteral("T"), s.actionLog))});
        auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        set->rules().append(Value(rule));
        set->flushWithError(&error);
    }
    ComVantorel_FerloFolder::setSourceMode(false);
    ComVantorel_FerloCommon::writeSourceFolders(folders);
    ComVantorel_FerloCommon::preferences()->setValue(ComVantorel_FerloCommon::deployedFolderIDsKey,
                                                      deploy ? identifiers : Array());
    return paths;
}

class Helper {
public:
    explicit Helper(bool virtualWorkerTime)
    {
        Setup& s = setup();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s.busAddress);
        env.insert(QStringLiteral("FERLOHELPER_TEST_PANE_BUNDLE"), s.bundle);
        if (virtualWorkerTime)
            env.insert(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(FERLO_BENCH_HELPER), {});
        process_.waitForStarted();
    }
    ~Helper()
    {
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished();
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

int lineCount(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

int logCount(const QString& text)
{
    QFile file(ComVantorel_FerloCommon::ferloLogFilePath());
    return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(text)) : 0;
}

// Waits (polling every 10 ms; this is a measurement, not a test) until `done`.
template <typename Done>
bool waitFor(Done done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Whether the process `pid` has no child left (none running, none unreaped).
// The helper reaps a worker and forgets its task in one turn of its event
// loop, so after this answers true a new event starts a new worker at once
// instead of waiting for the running one's end and the 1.0 s re-run.
bool hasNoChildren(qint64 pid)
{
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(base + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return false;
    }
    return true;
}

// Waits (polling every 1 ms; the wait is not measured) until `done`.
template <typename Done>
bool waitQuietly(Done done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        ::usleep(1000);
    }
    return true;
}

// An inotify descriptor that wakes when the action log is written. The log
// is made first when no action has written it yet: a watch needs the file.
int watchActionLog(const QString& actionLog)
{
    QFile log(actionLog);
    log.open(QIODevice::Append);
    log.close();
    const int logWatch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(logWatch, QFile::encodeName(actionLog).constData(), IN_MODIFY | IN_CLOSE_WRITE);
    return logWatch;
}

// Blocks until the action log holds `lines` lines.
void waitForActions(int logWatch, const QString& actionLog, int lines)
{
    char buffer[4096];
    while (lineCount(actionLog) < lines) {
        pollfd wait{logWatch, POLLIN, 0};
        ::poll(&wait, 1, 100);
        while (::read(logWatch, buffer, sizeof buffer) > 0) {
        }
    }
}

// Writes `count` files one after another, each handled (its worker ended)
// before the next; answers the close-to-action and close-to-inotify-event
// times in ms.
void measureLatency(qint64 helper, const QString& folder, int count, std::vector<double>* action,
                    std::vector<double>* plain)
{
    Setup& s = setup();
    const int reader = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(reader, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE);
    const int logWatch = watchActionLog(s.actionLog);
    const int before = lineCount(s.actionLog);
    char buffer[4096];
    for (int i = 0; i < count; ++i) {
        waitQuietly([&] { return hasNoChildren(helper); }, 60);
        // Named apart from every earlier round's: a file written again under
        // a name already handled is the same item, and no action would come.
        QFile file(folder + QStringLiteral("/file-%1-%2-%3.txt").arg(count).arg(before).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("data\n");
        file.close();
        const auto closed = Clock::now();
        [[maybe_unused]] const ssize_t got = ::read(reader, buffer, sizeof buffer);
        plain->push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
        waitForActions(logWatch, s.actionLog, before + i + 1);
        action->push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
    }
    ::close(reader);
    ::close(logWatch);
}

void BM_EventToActionLatency(benchmark::State& state)
{
    const bool virtualTime = state.range(0) == 1;
    const int count = virtualTime ? 1000 : 20;
    const QString folder = deployFolders(1).first();
    std::vector<double> action, plain;
    for (auto _ : state) {
        const int scans = logCount(QStringLiteral("Done processing folder"));
        Helper helper(virtualTime);
        waitFor([&] { return logCount(QStringLiteral("Done processing folder")) > scans; }, 60);
        measureLatency(helper.pid(), folder, count, &action, &plain);
    }
    state.counters["files"] = count;
    state.counters["action_median_ms"] = percentile(action, 0.5);
    state.counters["action_p99_ms"] = percentile(action, 0.99);
    state.counters["inotify_median_ms"] = percentile(plain, 0.5);
    state.counters["inotify_p99_ms"] = percentile(plain, 0.99);
    state.counters["median_ratio"] = percentile(action, 0.5) / std::max(1e-3, percentile(plain, 0.5));
    state.counters["p99_ratio"] = percentile(action, 0.99) / std::max(1e-3, percentile(plain, 0.99));
}
BENCHMARK(BM_EventToActionLatency)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

// Makes `count` files in `scratch` (outside every watched folder), named
// for `round`: a file dropped under a name a watched folder's database
// already handled keeps that name's record, and no action would come.
QStringList scratchFiles(const QString& scratch, int count, int round)
{
    QDir().mkpath(scratch);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("burst-%1-%2.txt").arg(round).arg(i);
        QFile file(scratch + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write("data\n");
        names.append(name);
    }
    return names;
}

// Renames every file of `names` from `scratch` into `folder`; answers the ms
// from the first rename until a plain inotify reader has seen them all.
double dropFiles(const QString& scratch, const QString& folder, const QStringList& names)
{
    const int reader = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(reader, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    const auto start = Clock::now();
    for (const QString& name : names) {
        [[maybe_unused]] const int moved =
            ::rename(QFile::encodeName(scratch + QLatin1Char('/') + name).constData(),
                     QFile::encodeName(folder + QLatin1Char('/') + name).constData());
    }
    int seen = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    while (seen < names.size()) {
        pollfd wait{reader, POLLIN, 0};
        ::poll(&wait, 1, 100);
        for (ssize_t length; (length = ::read(reader, buffer, sizeof buffer)) > 0;) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                ++seen;
            }
        }
    }
    ::close(reader);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_BurstThroughput(benchmark::State& state)
{
    constexpr int count = 1000;
    // The scheduler's re-run delay after events that came while a worker ran.
    constexpr double rerunDelayMs = 1000.0;
    Setup& s = setup();
    const QString folder = deployFolders(1).first();
    double elapsedMs = 0, plainMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const int scans = logCount(QStringLiteral("Done processing folder"));
        Helper helper(true);
        waitFor([&] { return logCount(QStringLiteral("Done processing folder")) > scans; }, 60);
        waitQuietly([&] { return hasNoChildren(helper.pid()); }, 60);
        const int before = lineCount(s.actionLog);
        const QStringList names = scratchFiles(s.home + QStringLiteral("/Scratch"), count, before);
        const int logWatch = watchActionLog(s.actionLog);
        const int workersBefore = logCount(QStringLiteral("Running worker"));
        const auto start = Clock::now();
        plainMs = dropFiles(s.home + QStringLiteral("/Scratch"), folder, names);
        waitForActions(logWatch, s.actionLog, before + count);
        elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ::close(logWatch);
        runs = logCount(QStringLiteral("Running worker")) - workersBefore;
    }
    // Every run after the first waited the re-run delay (the burst is over
    // long before a first run could end and another start on new events).
    const double pausesMs = std::max(0, runs - 1) * rerunDelayMs;
    const double beyondMs = std::max(1.0, elapsedMs - pausesMs);
    state.counters["files"] = count;
    state.counters["worker_runs"] = runs;
    state.counters["elapsed_ms"] = elapsedMs;
    state.counters["described_pauses_ms"] = pausesMs;
    state.counters["files_per_s"] = count / (beyondMs / 1000.0);
    state.counters["inotify_files_per_s"] = count / (std::max(1e-3, plainMs) / 1000.0);
    state.counters["ratio_to_inotify"] = plainMs / beyondMs;
}
BENCHMARK(BM_BurstThroughput)->Unit(benchmark::kSecond)->Iterations(1);

// Mean ms of `runs` runs of `program` with `arguments` and `environment`,
// each waited for; how many of them ended with status 0 goes to `succeeded`.
double meanRunMs(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                 int runs, int* succeeded)
{
    double total = 0;
    *succeeded = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = Clock::now();
        process.start(program, arguments);
        process.waitForFinished(60000);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            ++*succeeded;
    }
    return total / runs;
}

// The worker's own cost per run, without files to act on: the whole run of
// an empty watched folder (start, set-up, the bus calls to the running
// helper, one pass, metrics, exit; the settle pause skipped), the program
// started and ended at once (no argument: process start and the loading of
// its libraries), and a plain program started the same way.
void BM_WorkerRunOverhead(benchmark::State& state)
{
    constexpr int runs = 40;
    QStringList identifiers;
    deployFolders(1, &identifiers, QStringLiteral("Empty"), false);
    const QString worker = setup().bundle + QStringLiteral("/Contents/bin/ferloworker");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), setup().busAddress);
    env.insert(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"), QStringLiteral("1"));
    double runMs = 0, startMs = 0, plainMs = 0;
    int completed = 0, ignored = 0;
    for (auto _ : state) {
        const int launches = logCount(QStringLiteral("launching."));
        Helper helper(true);
        // Its bus name is taken right after the launch line.
        waitFor([&] { return logCount(QStringLiteral("launching.")) > launches; }, 30);
        ::usleep(500000);
        plainMs = meanRunMs(QStringLiteral("/bin/true"), {}, env, runs, &ignored);
        startMs = meanRunMs(worker, {}, env, runs, &ignored);
        runMs = meanRunMs(worker, {identifiers.first()}, env, runs, &completed);
    }
    state.counters["runs"] = runs;
    state.counters["completed_runs"] = completed;
    state.counters["worker_run_ms"] = runMs;
    state.counters["worker_start_exit_ms"] = startMs;
    state.counters["plain_program_ms"] = plainMs;
    state.counters["run_ratio"] = runMs / std::max(1e-3, plainMs);
    state.counters["start_ratio"] = startMs / std::max(1e-3, plainMs);
}
BENCHMARK(BM_WorkerRunOverhead)->Unit(benchmark::kSecond)->Iterations(1);

struct Usage {
    double cpuSeconds = 0;
    long long switches = 0;
};

// CPU time and context switches of every thread of `pid`.
Usage usageOf(qint64 pid)
{
    Usage usage;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(base + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        usage.cpuSeconds = double(fields.value(12).toLongLong() + fields.value(13).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }
    for (const QString& task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(base + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches"))
                usage.switches += line.split('\t').last().trimmed().toLongLong();
        }
    }
    return usage;
}

// A child that only waits on one inotify descriptor watching `folders`.
pid_t plainReader(const QStringList& folders)
{
    std::vector<QByteArray> paths;
    for (const QString& folder : folders)
        paths.push_back(QFile::encodeName(folder));
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::inotify_init1(IN_CLOEXEC);
        for (const QByteArray& path : paths)
            ::inotify_add_watch(fd, path.constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
        char buffer[4096];
        for (;;) {
            if (::read(fd, buffer, sizeof buffer) < 0)
                ::_exit(1);
        }
    }
    return child;
}

// A child that counts the changes of the mount table for `seconds`; the
// helper wakes for each (other programs' mounts count too), the plain reader does not.
pid_t mountChangeCounter(int seconds, int* readEnd)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        int changes = 0;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            pollfd wait{fd, POLLPRI, 0};
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (::poll(&wait, 1, std::max(1, left)) > 0) {
                ++changes;
                ::lseek(fd, 0, SEEK_SET);
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &changes, sizeof changes);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    *readEnd = pipeEnds[0];
    return child;
}

void BM_IdleTenFolders(benchmark::State& state)
{
    int mountChanges = 0;
    QStringList identifiers;
    const QStringList folders = deployFolders(10, &identifiers);
    Usage helperUsage, readerUsage;
    for (auto _ : state) {
        Helper helper(true);
        // Every folder's first scan, asked for at once, so that none falls in the idle minute.
        ::sleep(1);
        QProcess ask;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), setup().busAddress);
        ask.setProcessEnvironment(env);
        const int scans = logCount(QStringLiteral("Done processing folder"));
        for (const QString& identifier : std::as_const(identifiers)) {
            ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                                    QStringLiteral("--dest=com.vantorel.FerloScheduler"),
                                                    QStringLiteral("/com/vantorel/FerloScheduler"),
                                                    QStringLiteral("com.vantorel.FerloHelper.runForFolderWithIdentifier"),
                                                    QStringLiteral("string:") + identifier});
            ask.waitForFinished();
        }
        waitFor([&] { return logCount(QStringLiteral("Done processing folder")) >= scans + 10; }, 120);
        ::sleep(2);
        const pid_t reader = plainReader(folders);
        ::sleep(1);
        int counterPipe = -1;
        const pid_t counter = mountChangeCounter(60, &counterPipe);
        const Usage helperStart = usageOf(helper.pid());
        const Usage readerStart = usageOf(reader);
        ::sleep(60);
        const Usage helperEnd = usageOf(helper.pid());
        const Usage readerEnd = usageOf(reader);
        helperUsage = {helperEnd.cpuSeconds - helperStart.cpuSeconds, helperEnd.switches - helperStart.switches};
        readerUsage = {readerEnd.cpuSeconds - readerStart.cpuSeconds, readerEnd.switches - readerStart.switches};
        ::kill(reader, SIGKILL);
        ::waitpid(reader, nullptr, 0);
        if (counter > 0) {
            [[maybe_unused]] const ssize_t got = ::read(counterPipe, &mountChanges, sizeof mountChanges);
            ::waitpid(counter, nullptr, 0);
            ::close(counterPipe);
        }
    }
    state.counters["helper_cpu_ms_per_60s"] = helperUsage.cpuSeconds * 1000;
    state.counters["helper_wakeups_per_60s"] = double(helperUsage.switches);
    state.counters["mount_table_changes_per_60s"] = mountChanges;
    state.counters["plain_reader_cpu_ms_per_60s"] = readerUsage.cpuSeconds * 1000;
    state.counters["plain_reader_wakeups_per_60s"] = double(readerUsage.switches);
}
BENCHMARK(BM_IdleTenFolders)->Unit(benchmark::kSecond)->Iterations(1);

struct BusCleanup {
    ~BusCleanup()
    {
        if (setup().busPid > 0)
            ::kill(pid_t(setup().busPid), SIGTERM);
    }
} busCleanup;

} // namespace
