#include "pemmet/CrashHandlers.h"

#include "pemmet/Logging.h"

#include "platform/system/RunningProcessGroups.h"

#include <QString>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

namespace {

constexpr std::array orderlyEndSignals{SIGHUP, SIGINT, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGUSR1, SIGUSR2};
constexpr std::array faultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int maxFrames = 64;
// How long the programs this one runs get to end on SIGTERM before SIGKILL.
constexpr int childGraceMs = 1000;

// What handled each fault signal before: the fault handler hands on to it.
std::array<struct sigaction, NSIG> previousFaultActions{};
// The stack faults are handled on, for when the thread's own one is used up.
alignas(16) char faultStack[64 * 1024];

int logDescriptor()
{
    const int descriptor = PemmetLogDescriptor();
    return descriptor >= 0 ? descriptor : STDERR_FILENO;
}

void writeText(int descriptor, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeCaughtSignal(int descriptor, int signalNumber)
{
    char line[40] = "Caught signal: ";
    size_t length = 15;
    char digits[12];
    size_t count = 0;
    unsigned value = signalNumber < 0 ? 0u : unsigned(signalNumber);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < sizeof digits);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    writeText(descriptor, line, length);
}

void writeCallStack(int descriptor)
{
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    static constexpr char heading[] = "Call stack:\n";
    writeText(descriptor, heading, sizeof heading - 1);
    for (int i = 1; i < count; ++i) { // frame 0 is this function
        writeText(descriptor, "\t", 1);
        ::backtrace_symbols_fd(&frames[i], 1, descriptor);
    }
}

void orderlyEndHandler(int signalNumber)
{
    ComVantorel_PemmetCrashHandlers::handleFatalSignal(signalNumber);
}

void faultHandler(int signalNumber)
{
    const int descriptor = logDescriptor();
    writeCaughtSignal(descriptor, signalNumber);
    writeCallStack(descriptor);
    // The signal is blocked while this runs: raised again, it reaches the
    // earlier handling once this returns (and a real fault faults again).
    ::sigaction(signalNumber, &previousFaultActions[size_t(signalNumber)], nullptr);
    ::raise(signalNumber);
}

QString currentExceptionText()
{
    QString type = QStringLiteral("of an unknown type");
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
        type = QString::fromLatin1(status == 0 && demangled ? demangled.get() : info->name());
    }
    QString what;
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        what = QString::fromUtf8(exception.what());
    } catch (...) {
    }
    return what.isEmpty() ? type : type + QStringLiteral(": ") + what;
}

[[noreturn]] void uncaughtExceptionHandler()
{
    PemmetLogLoadAddress(QStringLiteral("main"));
    PemmetLog(QStringLiteral("Uncaught exception %1").arg(currentExceptionText()));
    PemmetLogCallStack();
    PemmetFlushLog();
    // The abort that follows is this end, not a fault of its own to log again.
    ::sigaction(SIGABRT, &previousFaultActions[SIGABRT], nullptr);
    std::abort();
}

void useFaultStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return; // the thread has one already (a sanitizer's, say)
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    ::sigaltstack(&stack, nullptr);
}

} // namespace

void ComVantorel_PemmetCrashHandlers::installCrashHandlers()
{
    // Loads what backtrace needs now, not inside a signal handler.
    void* frame[1];
    ::backtrace(frame, 1);
    useFaultStack();

    struct sigaction orderly {};
    orderly.sa_handler = orderlyEndHandler;
    sigemptyset(&orderly.sa_mask);
    // A second request to end, while the first ends the children, waits.
    for (const int signalNumber : orderlyEndSignals)
        sigaddset(&orderly.sa_mask, signalNumber);
    for (const int signalNumber : orderlyEndSignals)
        ::sigaction(signalNumber, &orderly, nullptr);

    struct sigaction fault {};
    fault.sa_handler = faultHandler;
    fault.sa_flags = SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    for (const int signalNumber : faultSignals) {
        struct sigaction current {};
        ::sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == faultHandler)
            continue; // installed before: what it hands on to stays
        previousFaultActions[size_t(signalNumber)] = current;
        ::sigaction(signalNumber, &fault, nullptr);
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    std::set_terminate(uncaughtExceptionHandler);
}

void ComVantorel_PemmetCrashHandlers::handleFatalSignal(int signalNumber)
{
    writeCaughtSignal(logDescriptor(), signalNumber);
    platform::RunningProcessGroups::endAll(childGraceMs);
    // The lock files and the log are closed with every other descriptor.
    ::_exit(1);
}
