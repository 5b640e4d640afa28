/*
 * Runs a rule action whose behaviour is scripted through its options: it can fail, throw, set
 * result flags, move, link or remove files, hold a path open, or wait for one to appear. Steps run
 * in a fixed order, and each failing step returns before the log line is written, so a line in the
 * log stands for an execution that got through all its steps. State shared between executions
 * lives in a process-wide counter and in files named after the log path.
 */
#include "tests/worker/testkit/CountingAction.h"

#include "model/files/FileData.h"
#include "model/rules/RuleSet.h"
#include "platform/core/ClassRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

void CountingAction::registerKind()
{
    // Repeated or concurrent calls register the classes once; late callers wait until registration
    // has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        ComVantorel_FerloRuleSet::registerClasses();
        platform::ClassRegistry::add<CountingAction>({ComVantorel_FerloAction::archivedClassName()});
        ComVantorel_FerloAction::registerActionClass(QStringLiteral("testcount"), archivedClassName(),
                                                     [] { return std::make_shared<CountingAction>(); });
    });
}

std::shared_ptr<CountingAction> CountingAction::make(const QString& label, const QString& logPath,
                                                     const platform::Dictionary& options)
{
    auto action = std::make_shared<CountingAction>();
    action->setParameter(label);
    action->options().setValue(QStringLiteral("log"), logPath);
    // Applied after the log path, so a "log" entry in the options is set last.
    for (const auto& [key, value] : options)
        action->options().setValue(key, value);
    return action;
}

namespace {

// Forks a child that opens `path` and waits to be killed; answers its pid
// once the path is open, or -1.
pid_t holdOpenElsewhere(const QString& path)
{
    // Encoded before the fork, so the child needs nothing beyond open, write and pause, which are
    // safe in the fork of a threaded process.
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(native.constData(), O_RDONLY);
        const char state = fd >= 0 ? '1' : '0';
        (void)!::write(ready[1], &state, 1);
        // The child must never return into the caller's code; it keeps the descriptor until a
        // signal ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // Stays '0' if the fork failed or the child died before reporting. This process has already
    // closed its write end, so its own copy cannot keep the read waiting.
    char state = '0';
    const bool opened = child > 0 && ::read(ready[0], &state, 1) == 1 && state == '1';
    ::close(ready[0]);
    // Kills and reaps a child that could not open the path, leaving neither a paused process nor a
    // zombie.
    if (child > 0 && !opened) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return opened ? child : -1;
}

// `target`, or when it is taken the first free "<base> <n>.<extension>".
QString freeName(const QString& target)
{
    if (!QFileInfo::exists(target))
        return target;
    const QFileInfo info(target);
    // Without an extension no dot is added: a taken "notes" becomes "notes 2", and "report.tar.gz"
    // becomes "report.tar 2.gz".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char(' ')
                                  + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Whether this is the first time `step` is taken for the log `log`; notes it.
bool firstTime(const QString& log, const QString& step, const QString& path)
{
    // Log "/t/log", step "wrote" and path "/x/out.txt" give "/t/log.wrote-out.txt"; paths with the
    // same file name share a marker.
    QFile marker(log + QLatin1Char('.') + step + QLatin1Char('-') + QFileInfo(path).fileName());
    // NewOnly lets one caller create the marker, across processes too, and it outlasts a killed
    // process. Any other open failure also counts as not first.
    return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool waitUntilExists(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > 60000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

bool CountingAction::executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                       platform::Dictionary* runDictionary)
{
    // Advances only while the variable is positive. With 3, the third execution in this process is
    // killed before doing any work.
    static std::atomic<int> started{0};
    const int killAt = qEnvironmentVariableIntValue("FERLO_TEST_KILL_AT_ACTION");
    if (killAt > 0 && ++started >= killAt)
        ::kill(::getpid(), SIGKILL);

    const platform::Dictionary opts = options();
    // Taken before any rename, so the log line carries the name the file arrived with.
    const QString name = file->path().section(QLatin1Char('/'), -1);
    const QString unavailable = opts.value(QStringLiteral("unavailable")).toString();
    if (!unavailable.isEmpty()) {
        _addPathToUnavailablePaths(unavailable, runDictionary);
        return false;
    }
    if (opts.value(QStringLiteral("fail")).toBool())
        return false;
    if (opts.contains(QStringLiteral("failWith"))) {
        file->setLastError(platform::Error{QStringLiteral("FerloTestDomain"), 7,
                                           opts.value(QStringLiteral("failWith")).toString()});
        return false;
    }
    if (opts.contains(QStringLiteral("throw")))
        throw std::runtime_error(opts.value(QStringLiteral("throw")).toString().toStdString());
    // These flags are set before the file steps, so they remain set when a later step fails.
    if (runDictionary) {
        if (opts.value(QStringLiteral("changed")).toBool())
            runDictionary->setValue(fileChangedKey, true);
        if (opts.value(QStringLiteral("recurse")).toBool())
            runDictionary->setValue(recurseKey, true);
        if (opts.value(QStringLiteral("continue")).toBool())
            runDictionary->setValue(continueKey, true);
    }
    const QString holdOpen = opts.value(QStringLiteral("holdOpen")).toString();
    if (!holdOpen.isEmpty()) {
        const pid_t holder = holdOpenElsewhere(holdOpen);
        QFile holders(opts.value(QStringLiteral("log")).toString() + QStringLiteral(".holders"));
        if (holder < 0 || !holders.open(QIODevice::Append) || holders.write(QByteArray::number(holder) + '\n') < 0)
            return false;
    }
    const QString removed = opts.value(QStringLiteral("remove")).toString();
    if (!removed.isEmpty() && !QFile::remove(removed))
        return false;
    const QString renameTo = opts.value(QStringLiteral("renameTo")).toString();
    const QString moveTo = opts.value(QStringLiteral("moveTo")).toString();
    if (!renameTo.isEmpty() || !moveTo.isEmpty()) {
        // For "/in/a.txt", moveTo "/out" gives "/out/a.txt" and renameTo "b.txt" gives
        // "/in/b.txt"; renameTo wins if both are set.
        QString target = renameTo.isEmpty() ? moveTo + QLatin1Char('/') + name
                                            : file->directoryPath() + QLatin1Char('/') + renameTo;
        if (opts.value(QStringLiteral("keepBoth")).toBool())
            target = freeName(target);
        // QFile::rename does not overwrite, so without keepBoth a taken target fails the action.
        if (!QFile::rename(file->path(), target))
            return false;
        // Later steps, such as linkTo, read the path from the file and so must see the new one.
        file->setURL(QUrl::fromLocalFile(target));
        if (runDictionary) {
            runDictionary->setValue(fileChangedKey, true);
            runDictionary->setValue(dirtyKey, true);
            if (!renameTo.isEmpty())
                runDictionary->setValue(trackOutputFileKey, true);
        }
    }
    const QString linkTo = opts.value(QStringLiteral("linkTo")).toString();
    if (!linkTo.isEmpty()) {
        const QString target = file->directoryPath() + QLatin1Char('/') + linkTo;
        // A hard link: the old name stays on disk while the file object moves on to the new one.
        // An existing target makes it fail.
        if (::link(QFile::encodeName(file->path()).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        file->setURL(QUrl::fromLocalFile(target));
        if (runDictionary)
            runDictionary->setValue(dirtyKey, true);
    }
    const QString log = opts.value(QStringLiteral("log")).toString();
    const QString writeOnce = opts.value(QStringLiteral("writeOnce")).toString();
    // Later executions skip this step and carry on. The marker is taken before the write, so a
    // failed write is not retried.
    if (!writeOnce.isEmpty() && firstTime(log, QStringLiteral("wrote"), writeOnce)) {
        QFile second(writeOnce);
        if (!second.open(QIODevice::WriteOnly | QIODevice::NewOnly) || second.write("second") != 6)
            return false;
    }
    const QString awaitOnce = opts.value(QStringLiteral("awaitOnce")).toString();
    // A wait that times out after a minute fails this execution; the next one finds the marker and
    // does not wait.
    if (!awaitOnce.isEmpty() && firstTime(log, QStringLiteral("awaited"), awaitOnce) && !waitUntilExists(awaitOnce))
        return false;
    // The line is the action's last step, one write(2): it is there exactly
    // when the action has done its work, whenever the process is killed.
    const QByteArray line =
        (parameter().toString() + QLatin1Char(' ') + name).toUtf8() + '\n';
    // O_APPEND puts each write at the current end, so executions sharing a log do not overwrite
    // each other's lines.
    const int fd = ::open(QFile::encodeName(opts.value(QStringLiteral("log")).toString()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    return written;
}
