/*
 * Sets up the fake scheduler from its command line, serves it and, if asked, the notifier on the
 * session bus, and runs until standard input ends. "ready" is printed only after the publishing is
 * done; a failure there returns 2.
 */
#include "tests/support/fake_scheduler/FakeNotifier.h"
#include "tests/support/fake_scheduler/FakeScheduler.h"

#include "model/files/Common.h"
#include "pemmet/Registration.h"
#include "platform/ipc/DBusServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    pemmetRegisterClasses();
    FakeScheduler::Answers answers;
    bool withNotifier = false;
    const QStringList arguments = application.arguments();
    // Options are read in pairs. A last option without a value is ignored, as is an unknown pair,
    // and a repeated option takes its later value. With "--events abort --running" the list has 4
    // entries, so the loop stops at i = 3 and running keeps its default "yes".
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--record"))
            answers.recordPath = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--events"))
            answers.events = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--running"))
            answers.running = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--notifier"))
            withNotifier = arguments[i + 1] == QLatin1String("yes");
    }
    FakeScheduler scheduler(answers);
    platform::DBusServer server(QDBusConnection::sessionBus());
    platform::Error error;
    if (!server.publish(&scheduler, ComVantorel_FerloCommon::helperObjectPath,
                        ComVantorel_FerloCommon::schedulerServerName, &error)) {
        std::fprintf(stderr, "fake_scheduler: %s\n", error.toString().toUtf8().constData());
        return 2;
    }
    // Made in either case but reachable on the bus only with "--notifier yes". It appends to the
    // same record file as the scheduler.
    FakeNotifier notifier(answers.recordPath);
    platform::DBusServer notifierServer(QDBusConnection::sessionBus());
    if (withNotifier
        && !notifierServer.publish(&notifier, ComVantorel_FerloCommon::notifierObjectPath,
                                   ComVantorel_FerloCommon::notifierServerName, &error)) {
        std::fprintf(stderr, "fake_scheduler: %s\n", error.toString().toUtf8().constData());
        return 2;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&application] {
        char buffer[256];
        // 0 is the end of input and -1 an error; both quit. Other input is read and dropped, since
        // unread bytes would make the notifier fire again and again.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    std::printf("ready\n");
    // Flushed because exec() does not return until the program ends, and a test reading a pipe
    // would wait for the line.
    std::fflush(stdout);
    return application.exec();
}
