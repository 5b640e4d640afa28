#include "tests/support/TestKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>

namespace ferlotest {

namespace {
const QString secretsService = QStringLiteral("org.freedesktop.secrets");
}

TestKeyring& TestKeyring::shared()
{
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
    if (bus->isServiceRegistered(secretsService))
        return; // a keyring of this bus is running already
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                                QStringLiteral("XDG_CONFIG_HOME")}) {
        const QString place = dir_.filePath(name);
        QDir().mkpath(place);
        QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(name, place);
    }
    process_.setProcessEnvironment(environment);
    process_.start(program, {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
    process_.write("test-keyring-password");
    process_.closeWriteChannel();
    const QDeadlineTimer deadline(20000);
    while (!bus->isServiceRegistered(secretsService)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            skipReason_ = QStringLiteral("gnome-keyring-daemon did not start: ") + QString::fromUtf8(process_.readAllStandardError());
            return;
        }
        process_.waitForFinished(25);
    }
}

TestKeyring::~TestKeyring()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

} // namespace ferlotest
