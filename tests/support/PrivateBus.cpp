/*
 * Starts a dbus-daemon on a configuration written into a temporary folder and takes the first line
 * it prints as the bus address; a non-empty address is what marks the bus as running. Connections
 * are opened under names kept in a list, which numbers the next one and lets the destructor close
 * them before it kills the daemon. Adding a service writes a file into a folder the daemon was
 * told of at start, then asks it over a new connection to reload.
 */
#include "tests/support/PrivateBus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

namespace ferlotest {

namespace {

// Bounds each single wait for output, not the whole start, and also the wait for the killed
// daemon.
constexpr int startTimeoutMs = 10000;

// The session bus's policy, without the system's service folders.
const char* const configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>%3
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

QString servicesFolder(const QTemporaryDir& folder) { return folder.filePath(QStringLiteral("services")); }

// Quotes a word for a service file's Exec line, which is split like a shell's.
QString quoted(QString word)
{
    // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + word.replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace

PrivateBus::PrivateBus() { start({}, QProcessEnvironment::systemEnvironment()); }

PrivateBus::PrivateBus(const QStringList& serviceFolders, const QProcessEnvironment& environment)
{
    start(serviceFolders, environment);
}

void PrivateBus::start(const QStringList& serviceFolders, const QProcessEnvironment& environment)
{
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    // Services it starts find it as their session bus: at an address known
    // before it runs.
    listen_ = serviceFolders.isEmpty() ? QStringLiteral("unix:dir=") + folder_.path()
                                       : QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus"));
    if (!folder_.isValid() || !writeConfiguration(configPath, serviceFolders))
        return;
    // Has to precede start(), since the modifier runs in the child between fork and exec.
    killWithParent(daemon_);
    QProcessEnvironment daemonEnvironment = environment;
    if (!serviceFolders.isEmpty())
        daemonEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), listen_);
    daemon_.setProcessEnvironment(daemonEnvironment);
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // Output may arrive in pieces, so this waits for a whole line; it gives up when a wait times
    // out or the daemon ends.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(startTimeoutMs)) {
    }
    const QString line = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (line.isEmpty()) {
        errorString_ = QStringLiteral("dbus-daemon printed no address: ") + daemon_.errorString() + QLatin1Char(' ')
                       + QString::fromUtf8(daemon_.readAllStandardError());
        return;
    }
    address_ = line;
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(connectionNames_))
        QDBusConnection::disconnectFromBus(name);
    // The members go after this body, so the daemon is waited for before its temporary folder is
    // removed.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(startTimeoutMs);
    }
}

QDBusConnection PrivateBus::connect()
{
    // Connection names are global to the process; this bus's address and a
    // counter keep them apart from other buses' connections.
    const QString name = QStringLiteral("ferlotest-%1-%2").arg(address_).arg(connectionNames_.size());
    // Added whether or not connecting works, so the count moves on and the next name differs.
    connectionNames_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateBus::addService(const QString& serviceName, const QString& program, const QStringList& arguments)
{
    QString exec = quoted(program);
    for (const QString& argument : arguments)
        exec += QLatin1Char(' ') + quoted(argument);
    QFile file(QDir(servicesFolder(folder_)).filePath(serviceName + QStringLiteral(".service")));
    const QByteArray text = "[D-BUS Service]\nName=" + serviceName.toUtf8() + "\nExec=" + exec.toUtf8() + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        errorString_ = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The daemon has read its service folder before; make it look again now.
    const QDBusMessage reply = connect().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    // The call blocks until the daemon answers, so after a true return the name can be activated.
    // The connection used for it stays open until the bus goes.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        errorString_ = QStringLiteral("ReloadConfig failed: ") + reply.errorMessage();
        return false;
    }
    return true;
}

void PrivateBus::killWithParent(QProcess& process)
{
    // The setting survives exec. Linux sends the signal when the thread that started the child
    // ends, not only when the whole process does.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

bool PrivateBus::writeConfiguration(const QString& path, const QStringList& serviceFolders)
{
    QFile file(path);
    QString more;
    for (const QString& folder : serviceFolders)
        more += QStringLiteral("\n  <servicedir>%1</servicedir>").arg(folder.toHtmlEscaped());
    // The three values go in with one arg() call, so a "%2" inside a path is not taken for a
    // placeholder. They are escaped because they land in XML.
    const QByteArray text = QString::fromUtf8(configuration)
                                .arg(listen_.toHtmlEscaped(), servicesFolder(folder_).toHtmlEscaped(), more)
                                .toUtf8();
    // The services folder is made before the daemon starts, as the configuration names it.
    // Flushing brings out write errors that buffering would hide.
    if (!QDir(folder_.path()).mkpath(QStringLiteral("services")) || !file.open(QIODevice::WriteOnly)
        || file.write(text) != text.size() || !file.flush()) {
        errorString_ = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace ferlotest
