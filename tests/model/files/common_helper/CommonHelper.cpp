// A second program for the tests of the common services.
//   uuid <bundle path>        prints the installation identifier, read with
//                             that bundle as the program's bundle
//   scheduler <bus address>   serves a fake scheduler under the helper's name
//                             on that bus: prints "ready" once it owns the
//                             name, then one line per call it receives
//                             ("run <identifier>", "isRunning"); "withdraw"
//                             gives up the name before it answers; runs until killed
// Folders come from the environment (HOME, XDG_*), as in the real programs.

#include "model/files/Common.h"

#include "platform/ipc/DBusServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include <cstdio>
#include <cstring>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

class FakeScheduler : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    explicit FakeScheduler(platform::DBusServer* server) : server_(server) {}

public slots:
    Q_NOREPLY void runForFolderWithIdentifier(const QString& identifier) { say(QStringLiteral("run ") + identifier); }
    bool isRunning()
    {
        say(QStringLiteral("isRunning"));
        return true;
    }
    void withdraw() { server_->unpublish(); }

private:
    platform::DBusServer* server_;
};

namespace {

int printUuid(const char* bundlePath)
{
    ComVantorel_FerloCommon::setFerloBundle(platform::Bundle::bundleWithPath(QString::fromLocal8Bit(bundlePath)));
    say(ComVantorel_FerloCommon::uuid());
    return 0;
}

int serveScheduler(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]), QStringLiteral("fake"));
    platform::DBusServer server(bus);
    FakeScheduler scheduler(&server);
    platform::Error error;
    if (!server.publish(&scheduler, ComVantorel_FerloCommon::helperObjectPath,
                        ComVantorel_FerloCommon::schedulerServerName, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 2;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "uuid") == 0)
        return printUuid(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "scheduler") == 0)
        return serveScheduler(argc, argv);
    return 3;
}

#include "CommonHelper.moc"
