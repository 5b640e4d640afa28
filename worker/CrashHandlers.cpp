/*
 * Registers one handler for a list of signals and has it format the signal number by hand, because
 * printf-style output is not async-signal-safe. The descriptor is stored before the handler is
 * registered, so a signal arriving at once already finds it.
 */
#include "worker/CrashHandlers.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

std::atomic<int> crashLogDescriptor{-1};

void signalHandler(int signalNumber)
{
    ComVantorel_FerloCrashHandlers::handleFatalSignal(signalNumber);
}

} // namespace

void ComVantorel_FerloCrashHandlers::installCrashHandlers(int logDescriptor)
{
    crashLogDescriptor.store(logDescriptor);
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGHUP, SIGINT, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGUSR1, SIGUSR2})
        ::sigaction(signalNumber, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void ComVantorel_FerloCrashHandlers::handleFatalSignal(int signalNumber)
{
    char line[40] = "Caught signal: ";
    // The length of "Caught signal: ", so the digits start right after the space.
    int length = 15;
    char digits[12];
    int count = 0;
    unsigned value = signalNumber < 0 ? 0u : unsigned(signalNumber);
    // Digits come out lowest first and are copied back in reverse: 15 is stored as 5, 1 and
    // written as "15".
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < int(sizeof digits));
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    const int descriptor = crashLogDescriptor.load();
    ssize_t ignored = ::write(descriptor >= 0 ? descriptor : STDERR_FILENO, line, size_t(length));
    (void)ignored;
    ::_exit(1);
}
