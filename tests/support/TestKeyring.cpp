/*
 * Makes sure that the secrets service has an owner on the session bus before a test uses it. The
 * constructor does all the work: it looks for the daemon's program, then for the bus, starts a
 * daemon when the name is free, and waits for the name to appear. Each failure puts its reason in
 * skipReason_ and returns early, so an empty reason means the name was registered.
 */
#include "tests/support/TestKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace ferlotest {

namespace {
const QString secretsService = QStringLiteral("org.freedesktop.secrets");
}

TestKeyring& TestKeyring::shared()
{
    // Built on the first call only, so the wait below is paid once per process and a failure is
    // not tried again.
    static TestKeyring keyring;
    return keyring;
}

TestKeyring::TestKeyring()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (program.isEmpty()) {
        skipReason_ = QStringLiteral("gnome-keyring is not installed");
        return;
    }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        skipReason_ = QStringLiteral("no session bus (run the tests under dbus-run-session)");
        return;
    }
    if (!bus->isServiceRegistered(secretsService)) {
        // The daemon keeps its files here for the life of the bus.
        QTemporaryDir home(QDir::temp().filePath(QStringLiteral("ferlo-test-keyring-XXXXXX")));
        home.setAutoRemove(false);
        QProcess daemon;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"),
                                    QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("XDG_CONFIG_HOME")}) {
            const QString place = home.filePath(name);
            QDir().mkpath(place);
            // XDG_RUNTIME_DIR has to be open to its owner alone (mode 0700); the other folders get
            // the same.
            QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(name, place);
        }
        QFile password(home.filePath(QStringLiteral("password")));
        password.open(QIODevice::WriteOnly);
        password.write("test-keyring-password");
        // Closed before the start, so that the buffered password is in the file when the daemon
        // reads it as standard input for --unlock.
        password.close();
        daemon.setProcessEnvironment(environment);
        daemon.setStandardInputFile(password.fileName());
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.setProgram(program);
        daemon.setArguments({QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
        // Detached, so the daemon outlives this QProcess and the test program. Success only means
        // it was launched; the loop below finds out whether it serves the name.
        if (!daemon.startDetached()) {
            skipReason_ = QStringLiteral("gnome-keyring-daemon could not be started");
            return;
        }
    }
    // Another test program may be starting it at the same time: wait for the name.
    const QDeadlineTimer deadline(20000);
    while (!bus->isServiceRegistered(secretsService)) {
        if (deadline.hasExpired()) {
            skipReason_ = QStringLiteral("gnome-keyring-daemon did not appear on the bus");
            return;
        }
        QThread::msleep(20);
    }
}

} // namespace ferlotest
