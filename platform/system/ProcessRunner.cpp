#include "platform/system/ProcessRunner.h"

#include "platform/system/RunningProcessGroups.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassBestEffort = 2;
constexpr int ioprioClassIdle = 3;
constexpr int lowestBestEffortLevel = 7;
// Child-side copies of the standard streams go above this, clear of 0 to 2.
constexpr int scratchFdBase = 10;
// Without pidfds the child's end is noticed by polling this often.
constexpr int fallbackPollMs = 20;

// A descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

bool makePipe(Pipe* pipe)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe->read = Fd(fds[0]);
    pipe->write = Fd(fds[1]);
    return true;
}

Fd openNull(int flags) { return Fd(::open("/dev/null", flags | O_CLOEXEC)); }

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

QString resolveProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    const QByteArray pathVariable = qgetenv("PATH");
    const QString searchPath = pathVariable.isEmpty() ? QStringLiteral("/usr/local/bin:/usr/bin:/bin")
                                                      : QFile::decodeName(pathVariable);
    for (const QString& directory : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo candidate(directory + QLatin1Char('/') + program);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return QString();
}

// The descriptors the child's standard streams come from, and the parent's
// ends of the pipes.
struct Plumbing {
    Fd childIn, childOut, childErr;
    Fd input, output, errorOutput; // parent ends; closed when unused
    bool mergeErrors = false;
};

bool preparePlumbing(const ProcessRunner::Request& request, Plumbing* p)
{
    if (request.standardInput && !request.standardInput->isEmpty()) {
        Pipe in;
        if (!makePipe(&in))
            return false;
        p->childIn = std::move(in.read);
        p->input = std::move(in.write);
    } else {
        p->childIn = openNull(O_RDONLY);
    }
    if (request.collectOutput || request.errorOutput == ProcessRunner::ErrorOutput::Merge) {
        Pipe out;
        if (!makePipe(&out))
            return false;
        p->childOut = std::move(out.write);
        p->output = std::move(out.read);
    } else {
        p->childOut = openNull(O_WRONLY);
    }
    if (request.errorOutput == ProcessRunner::ErrorOutput::Collect) {
        Pipe err;
        if (!makePipe(&err))
            return false;
        p->childErr = std::move(err.write);
        p->errorOutput = std::move(err.read);
    } else if (request.errorOutput == ProcessRunner::ErrorOutput::Discard) {
        p->childErr = openNull(O_WRONLY);
    }
    p->mergeErrors = request.errorOutput == ProcessRunner::ErrorOutput::Merge;
    return p->childIn.isOpen() && p->childOut.isOpen() && (p->mergeErrors || p->childErr.isOpen());
}

// Runs in the forked child before anything else: the handlers this process
// installed must not run in it (a SIGTERM to its group before exec would
// otherwise run this process's end in the child). Ignored signals stay
// ignored, as across exec.
void resetCaughtSignals()
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (number == SIGKILL || number == SIGSTOP || ::sigaction(number, nullptr, &current) != 0)
            continue;
        const bool caught = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != nullptr
                                                            : current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        if (caught)
            ::sigaction(number, &defaultAction, nullptr);
    }
}

// The child waits on a pipe before exec: the parent writes one byte to let
// it run; an end of file (the parent died, or called the start off) means
// it never will.
bool passGate(const Pipe& gate)
{
    ::close(gate.write.get());
    char go = 0;
    ssize_t n;
    do
        n = ::read(gate.read.get(), &go, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

// Runs in the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void execChild(const char* path, char* const argv[], const Plumbing& p, const ProcessRunner::Request& r,
                            int errorPipe, const Pipe& gate)
{
    resetCaughtSignals();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);
    ::setpgid(0, 0);
    if (r.niceIncrement != 0) {
        errno = 0;
        (void)::nice(r.niceIncrement);
    }
    if (r.ioPriority != ProcessRunner::IoPriority::Unchanged) {
        const int value = r.ioPriority == ProcessRunner::IoPriority::Idle
            ? ioprioClassIdle << ioprioClassShift
            : (ioprioClassBestEffort << ioprioClassShift) | lowestBestEffortLevel;
        ::syscall(SYS_ioprio_set, ioprioWhoProcess, 0, value);
    }
    if (!passGate(gate))
        ::_exit(127);
    // Copies above 2 first, so that no source is overwritten by another dup2.
    const int in = ::fcntl(p.childIn.get(), F_DUPFD_CLOEXEC, scratchFdBase);
    const int out = ::fcntl(p.childOut.get(), F_DUPFD_CLOEXEC, scratchFdBase);
    const int err = p.mergeErrors ? out : ::fcntl(p.childErr.get(), F_DUPFD_CLOEXEC, scratchFdBase);
    if (in >= 0 && out >= 0 && err >= 0 && ::dup2(in, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(err, 2) == 2) {
        // Descriptors the process opened without O_CLOEXEC do not leak into the program.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(path, argv, environ);
    }
    const int failure = errno;
    (void)!::write(errorPipe, &failure, sizeof failure);
    ::_exit(127);
}

// Output of one stream, bounded.
struct Collector {
    QByteArray* target = nullptr;
    qsizetype limit = 0;
    bool* truncated = nullptr;

    // Reads what is there; answers false at end of file or on an error.
    bool readSome(int fd)
    {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno == EAGAIN;
            if (n == 0)
                return false;
            const qsizetype room = std::max<qsizetype>(0, limit - target->size());
            target->append(buffer, std::min<qsizetype>(room, n));
            if (n > room)
                *truncated = true;
            return true;
        }
    }

    void drain(int fd)
    {
        setNonBlocking(fd);
        while (readSome(fd)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return;
        }
    }
};

// Keeps SIGPIPE from killing this process when the child closes its input
// early; restores the thread's mask and swallows a SIGPIPE raised meanwhile.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &previous_);
    }
    ~SigpipeGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            const timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t previous_;
    bool wasPending_ = false;
};

void recordStatus(int status, ProcessRunner::Result* result)
{
    if (WIFEXITED(status)) {
        result->exited = true;
        result->exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result->signal = WTERMSIG(status);
    }
}

enum class WaitOutcome { Running, Ended, Lost };

// Reaps the child when it has ended. Lost: someone else reaped it (a process
// that ignores SIGCHLD has its children reaped by the kernel), so its status
// is unknown.
WaitOutcome waitFor(pid_t pid, int options, ProcessRunner::Result* result)
{
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid, &status, options);
    while (r < 0 && errno == EINTR);
    if (r == pid) {
        recordStatus(status, result);
        return WaitOutcome::Ended;
    }
    return r < 0 ? WaitOutcome::Lost : WaitOutcome::Running;
}

void killGroup(pid_t pid, ProcessRunner::Result* result)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    waitFor(pid, 0, result);
}

// Feeds input and collects output until the child ends or the deadline passes.
void superviseChild(pid_t pid, Plumbing& p, const ProcessRunner::Request& request, ProcessRunner::Result* result)
{
    const QByteArray input = request.standardInput.value_or(QByteArray());
    qsizetype written = 0;
    if (p.input.isOpen())
        setNonBlocking(p.input.get());
    Collector out{&result->standardOutput, request.maxOutputBytes, &result->outputTruncated};
    Collector err{&result->standardError, request.maxOutputBytes, &result->outputTruncated};
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const bool hasDeadline = request.timeoutSeconds > 0;
    const auto deadline = SteadyClock::now()
        + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(hasDeadline ? request.timeoutSeconds : 0));

    for (;;) {
        int waitMs = -1;
        if (hasDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            waitMs = static_cast<int>(std::clamp<long long>(left + 1, 0, 60 * 60 * 1000));
        }
        if (!pidfd.isOpen())
            waitMs = waitMs < 0 ? fallbackPollMs : std::min(waitMs, fallbackPollMs);
        std::vector<pollfd> fds;
        if (pidfd.isOpen())
            fds.push_back({pidfd.get(), POLLIN, 0});
        if (p.input.isOpen())
            fds.push_back({p.input.get(), POLLOUT, 0});
        if (p.output.isOpen())
            fds.push_back({p.output.get(), POLLIN, 0});
        if (p.errorOutput.isOpen())
            fds.push_back({p.errorOutput.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
            const int pollError = errno;
            killGroup(pid, result);
            result->error = posixError(pollError, QStringLiteral("Could not wait for %1").arg(request.program));
            break;
        }
        for (const pollfd& f : fds) {
            if (f.revents == 0)
                continue;
            if (f.fd == p.input.get()) {
                const ssize_t n = ::write(f.fd, input.constData() + written, static_cast<size_t>(input.size() - written));
                if (n > 0)
                    written += n;
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    p.input.reset();
            } else if (f.fd == p.output.get() && !out.readSome(f.fd)) {
                p.output.reset();
            } else if (f.fd == p.errorOutput.get() && !err.readSome(f.fd)) {
                p.errorOutput.reset();
            }
        }
        const WaitOutcome outcome = waitFor(pid, WNOHANG, result);
        if (outcome == WaitOutcome::Lost) {
            result->error = posixError(ECHILD, QStringLiteral("The exit status of %1 was lost").arg(request.program));
            break;
        }
        if (outcome == WaitOutcome::Ended)
            break;
        if (hasDeadline && SteadyClock::now() >= deadline) {
            killGroup(pid, result);
            result->timedOut = true;
            break;
        }
    }
    if (p.output.isOpen())
        out.drain(p.output.get());
    if (p.errorOutput.isOpen())
        err.drain(p.errorOutput.get());
}

// Holds a child's group in RunningProcessGroups until the child is reaped.
class GroupEnlistment {
public:
    explicit GroupEnlistment(pid_t group) : group_(group) { RunningProcessGroups::enlist(group_); }
    ~GroupEnlistment() { RunningProcessGroups::release(group_); }
    GroupEnlistment(const GroupEnlistment&) = delete;
    GroupEnlistment& operator=(const GroupEnlistment&) = delete;

private:
    pid_t group_;
};

// Lets the waiting child exec its program, once the caller has noted it and
// unless this process is ending (its group was enlisted before this looks,
// so an end that begins later ends it); false when it may not.
bool openGate(pid_t pid, const ProcessRunner::Request& request, Pipe& gate)
{
    if (request.beforeExec && !request.beforeExec(pid))
        return false;
    if (RunningProcessGroups::stopping())
        return false;
    const char go = 1;
    ssize_t n;
    do
        n = ::write(gate.write.get(), &go, 1);
    while (n < 0 && errno == EINTR);
    gate.write.reset();
    return n == 1;
}

// The errno of a failed exec, which the child writes to its pipe; 0 when the
// program runs (the pipe closed by exec).
int execFailure(Pipe& execError)
{
    int childErrno = 0;
    ssize_t n;
    do
        n = ::read(execError.read.get(), &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof childErrno))
        return 0;
    return childErrno != 0 ? childErrno : EIO;
}

} // namespace

ProcessRunner::Result ProcessRunner::run(const Request& request)
{
    Result result;
    const QString path = resolveProgram(request.program);
    if (path.isEmpty()) {
        result.error = posixError(ENOENT, QStringLiteral("Could not find the program %1").arg(request.program));
        return result;
    }
    Plumbing plumbing;
    Pipe execError;
    Pipe gate;
    if (!preparePlumbing(request, &plumbing) || !makePipe(&execError) || !makePipe(&gate)) {
        result.error = posixError(errno, QStringLiteral("Could not set up the streams of %1").arg(path));
        return result;
    }
    const QByteArray encodedPath = QFile::encodeName(path);
    std::vector<QByteArray> argumentBytes{QFile::encodeName(request.program)};
    for (const QString& argument : request.arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    SigpipeGuard sigpipeGuard;
    // No handler of this process may run in the child before it has reset
    // them: every signal waits until the fork is done on both sides.
    sigset_t all;
    sigset_t previousMask;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previousMask);
    const pid_t pid = ::fork();
    if (pid == 0)
        execChild(encodedPath.constData(), argv.data(), plumbing, request, execError.write.get(), gate);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (pid < 0) {
        result.error = posixError(forkError, QStringLiteral("Could not start %1").arg(path));
        return result;
    }
    // The parent sets the group too, so that a kill right after fork reaches it.
    ::setpgid(pid, pid);
    const GroupEnlistment enlisted(pid);
    plumbing.childIn.reset();
    plumbing.childOut.reset();
    plumbing.childErr.reset();
    execError.write.reset();
    gate.read.reset();
    if (!openGate(pid, request, gate)) {
        ProcessRunner::Result discarded;
        killGroup(pid, &discarded);
        result.error = posixError(ECANCELED, QStringLiteral("The start of %1 was called off before it ran").arg(path));
        return result;
    }
    if (const int childErrno = execFailure(execError); childErrno != 0) {
        ProcessRunner::Result discarded;
        waitFor(pid, 0, &discarded);
        result.error = posixError(childErrno, QStringLiteral("Could not start %1").arg(path));
        return result;
    }
    result.started = true;
    superviseChild(pid, plumbing, request, &result);
    return result;
}

} // namespace platform
