/*
 * Publishes both recorders before it prints "ready", so a test that waits for that line can call
 * either one at once. A failed publish ends the program with code 2 and the error on standard
 * error.
 */
#include "tests/support/fake_desktop/RecordingFileManager.h"
#include "tests/support/fake_desktop/RecordingNotifier.h"

#include "model/files/Common.h"
#include "platform/ipc/DBusServer.h"
#include "tests/support/InputClosing.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

// Publishes the fake file manager and notifier on the session bus, prints
// "ready", and ends when standard input closes or the bus goes away.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Declared before the servers that publish them, so they are destroyed after them.
    RecordingFileManager fileManager;
    RecordingNotifier notifier;
    platform::DBusServer fileManagerServer(QDBusConnection::sessionBus());
    platform::DBusServer notifierServer(QDBusConnection::sessionBus());
    platform::Error error;
    if (!fileManagerServer.publish(&fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                   QStringLiteral("org.freedesktop.FileManager1"), &error) ||
        !notifierServer.publish(&notifier, ComVantorel_FerloCommon::notifierObjectPath,
                                ComVantorel_FerloCommon::notifierServerName, &error)) {
        std::fprintf(stderr, "fake_desktop: %s\n", error.toString().toUtf8().constData());
        return 2;
    }
    const auto input = ferlotest::quitWhenStandardInputCloses(application);
    std::printf("ready\n");
    // Standard output to a pipe is buffered; without the flush "ready" would stay here while
    // exec() runs.
    std::fflush(stdout);
    return application.exec();
}
