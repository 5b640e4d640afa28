#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ferlotest {

// A D-Bus session daemon of the test's own, so that bus names claimed by a
// test never meet another test or the desktop. It listens in a temporary
// folder and starts services only from that folder (see addService). The
// daemon is killed with the bus, and with the test process should that die
// first. Use from the thread that made it.
class PrivateBus {
public:
    PrivateBus();  // starts the daemon; see isRunning()
    // The daemon also starts services from `serviceFolders`, and runs them
    // (and itself) with `environment`: a home of the test's own.
    PrivateBus(const QStringList& serviceFolders, const QProcessEnvironment& environment);
    ~PrivateBus(); // closes the connections made by connect(), then ends the daemon
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // Why the daemon did not start, or why addService failed.
    QString errorString() const { return errorString_; }
    // The bus address, for QDBusConnection::connectToBus and for child programs.
    QString address() const { return address_; }

    // A new connection to this bus (a disconnected one when that fails).
    QDBusConnection connect();

    // Makes `serviceName` activatable: a message that may start services
    // and finds the name unowned makes the daemon run `program` with
    // `arguments`. Such a program should end when its bus goes away.
    bool addService(const QString& serviceName, const QString& program, const QStringList& arguments);

    // Makes a child process die when the process that started it dies, so a
    // crashed test leaves no daemon or server behind. Call before start().
    static void killWithParent(QProcess& process);

private:
    void start(const QStringList& serviceFolders, const QProcessEnvironment& environment);
    bool writeConfiguration(const QString& path, const QStringList& serviceFolders);

    QTemporaryDir folder_;
    QProcess daemon_;
    QString listen_;
    QString address_;
    QString errorString_;
    QStringList connectionNames_;
};

} // namespace ferlotest
