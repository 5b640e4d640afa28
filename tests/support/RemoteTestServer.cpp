/*
 * Runs a real file server as a child process on a loopback port and takes it as ready once a
 * connection to it succeeds. The constructor does all the work in order: pick the program, check
 * that it is there, make the certificate or host keys, then start it on a fresh port, up to five
 * times. Leaving early records a skip reason, while a server that never listens records a failure.
 * Keys, certificate and served folder share one temporary folder, and the URL and known-hosts
 * lines are built from the port chosen last.
 */
#include "tests/support/RemoteTestServer.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferlotest {

namespace {

const QString pythonProgram = QStringLiteral("/usr/bin/python3");

// A finished TCP handshake is enough: no protocol is spoken, and the server sees a client that
// leaves at once.
bool canConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

quint16 freeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks one at bind; getsockname then reads back
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // Nothing holds the port once the socket is closed, so a caller should bind it soon and be
    // ready to find it taken.
    return ntohs(address.sin_port);
}

// Listens but does not accept: the kernel completes handshakes into the backlog, so a client
// connects and then waits for bytes that do not come. The port stays 0 if any step fails.
SilentServer::SilentServer() : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(descriptor_, 16) == 0
        && ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    ::close(descriptor_);
}

QString RemoteTestServer::schemeOf(Kind kind)
{
    switch (kind) {
    case Kind::ftp: return QStringLiteral("ftp");
    case Kind::ftpsImplicit: return QStringLiteral("ftps");
    case Kind::ftpsExplicit: return QStringLiteral("ftpes");
    case Kind::sftp: return QStringLiteral("sftp");
    case Kind::webdav: return QStringLiteral("http");
    case Kind::webdavSecure: return QStringLiteral("https");
    }
    return QString();
}

QString RemoteTestServer::nameOf(Kind kind)
{
    return schemeOf(kind);
}

RemoteTestServer::RemoteTestServer(Kind kind, const QString& ftpPermissions) : kind_(kind)
{
    QDir(dir_.path()).mkpath(QStringLiteral("root"));
    const bool ftpFamily = kind == Kind::ftp || kind == Kind::ftpsImplicit || kind == Kind::ftpsExplicit;
    const QString program = ftpFamily ? pythonProgram : QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (program.isEmpty() || !QFile::exists(program)) {
        skipReason_ = QStringLiteral("rclone is not installed");
        return;
    }
    // Asks the same interpreter that will run the server, so both modules are looked for where it
    // would find them. OpenSSL is required even for plain FTP.
    if (ftpFamily && runProgram(pythonProgram, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")}) != 0) {
        skipReason_ = QStringLiteral("python3-pyftpdlib is not installed");
        return;
    }
    const bool secure = kind == Kind::ftpsImplicit || kind == Kind::ftpsExplicit || kind == Kind::webdavSecure;
    if (secure && !makeCertificate())
        return;
    if (kind == Kind::sftp && !makeHostKeys())
        return;
    // Another test may take the free port between this look and the server's bind:
    // a server that ends at once is started again on another port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLocalPort();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(port_);
        QStringList arguments;
        if (ftpFamily) {
            const QString mode = kind == Kind::ftp ? QStringLiteral("ftp")
                                 : kind == Kind::ftpsImplicit ? QStringLiteral("implicit")
                                                              : QStringLiteral("explicit");
            // The script takes its arguments by position, so the certificate and key paths are
            // passed even for plain FTP, for which neither file was made. The permissions come
            // last and can therefore be left out.
            arguments << QStringLiteral(FERLO_TEST_SUPPORT_DIR "/ftp_server.py") << mode << QString::number(port_) << root()
                      << user() << password() << certificatePath() << dir_.filePath(QStringLiteral("key.pem"));
            if (!ftpPermissions.isEmpty())
                arguments << ftpPermissions;
        } else {
            arguments << QStringLiteral("serve") << (kind == Kind::sftp ? QStringLiteral("sftp") : QStringLiteral("webdav"))
                      << root() << QStringLiteral("--addr") << address << QStringLiteral("--user") << user()
                      << QStringLiteral("--pass") << password() << QStringLiteral("--config")
                      << dir_.filePath(QStringLiteral("rclone.conf"));
            if (kind == Kind::sftp)
                arguments << QStringLiteral("--key") << dir_.filePath(QStringLiteral("hostkey"));
            if (kind == Kind::webdavSecure)
                arguments << QStringLiteral("--cert") << certificatePath() << QStringLiteral("--key")
                          << dir_.filePath(QStringLiteral("key.pem"));
            // Like the configuration file above, the cache lies in the temporary folder, apart
            // from the user's own rclone data.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("RCLONE_CACHE_DIR"), dir_.filePath(QStringLiteral("cache")));
            process_.setProcessEnvironment(environment);
        }
        // Error output is merged in so that the failure text below can quote it.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        if (waitUntilListening())
            return;
        // Still running means the wait timed out rather than the port being taken, so another port
        // would not help. The process is left for the destructor to kill.
        if (process_.state() != QProcess::NotRunning)
            break;
    }
    failure_ = QStringLiteral("%1 did not start: %2").arg(program, QString::fromUtf8(process_.readAll()));
}

RemoteTestServer::~RemoteTestServer()
{
    kill();
}

void RemoteTestServer::kill()
{
    // Waiting for the end means that the port normally no longer answers when this returns. A
    // second call, such as the destructor's after a test's own, does nothing.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool RemoteTestServer::waitUntilListening()
{
    // Polls for the listening socket: the servers say nothing reliable when ready.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // start() leaves the process in the starting state, so finding it not running here means
        // that it failed to start or has already ended.
        if (process_.state() == QProcess::NotRunning && !process_.waitForStarted(0))
            return false;
        if (canConnect(port_))
            return true;
        // Serves as the pause between tries and also lets QProcess notice an exit, which it could
        // not do otherwise without an event loop. It returns early when the server ends.
        process_.waitForFinished(25);
    }
    return false;
}

bool RemoteTestServer::makeCertificate()
{
    QByteArray output; // openssl's progress, not wanted on the terminal
    // The key is written without a passphrase, so the server can load it unattended. The address
    // is also given as a subjectAltName because TLS clients match an IP address against that
    // field.
    const int status = runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir_.filePath(QStringLiteral("key.pem")),
         QStringLiteral("-out"), certificatePath(), QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1")},
        &output);
    if (status != 0)
        skipReason_ = QStringLiteral("openssl could not make a certificate");
    return status == 0;
}

bool RemoteTestServer::makeHostKeys()
{
    // The server gets only the first key. The second is there so that wrongKnownHostsPath() can
    // list a well-formed key that does not match.
    for (const QString& name : {QStringLiteral("hostkey"), QStringLiteral("otherkey")}) {
        // Each run writes the private key under the given name and the public one beside it with
        // ".pub" added.
        if (runProgram(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                      QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                                      dir_.filePath(name)})
            != 0) {
            skipReason_ = QStringLiteral("ssh-keygen is not installed");
            return false;
        }
    }
    return true;
}

QUrl RemoteTestServer::url() const
{
    // Carries no password; trustingSettings() supplies that through its credential callback.
    return QUrl(QStringLiteral("%1://%2@127.0.0.1:%3/").arg(schemeOf(kind_), user()).arg(port_));
}

QString RemoteTestServer::root() const
{
    return dir_.filePath(QStringLiteral("root"));
}

QString RemoteTestServer::certificatePath() const
{
    return dir_.filePath(QStringLiteral("cert.pem"));
}

QString RemoteTestServer::knownHostsPath() const
{
    return knownHostsFor(QStringLiteral("hostkey.pub"), QStringLiteral("known_hosts"));
}

QString RemoteTestServer::wrongKnownHostsPath() const
{
    return knownHostsFor(QStringLiteral("otherkey.pub"), QStringLiteral("wrong_known_hosts"));
}

// Hosts on a port other than 22 are listed as "[host]:port". Only the first two words of the
// public key file are kept, so "ssh-ed25519 KEY comment" gives "ssh-ed25519 KEY" after the host.
// The file is written anew on each call and needs the keys that only the SFTP kind makes.
QString RemoteTestServer::knownHostsFor(const QString& publicKey, const QString& fileName) const
{
    QFile key(dir_.filePath(publicKey));
    key.open(QIODevice::ReadOnly);
    const QString path = dir_.filePath(fileName);
    writeFile(path, QStringLiteral("[127.0.0.1]:%1 ").arg(port_).toUtf8() + key.readAll().split(' ').mid(0, 2).join(' ') + '\n');
    return path;
}

platform::RemoteConnectionSettings RemoteTestServer::trustingSettings() const
{
    platform::RemoteConnectionSettings settings;
    const QString name = user(), secret = password();
    // Name and password are captured by value, so the callback does not depend on this object's
    // lifetime. The paths set below do: their files go with the temporary folder.
    settings.credential = [name, secret](const QUrl&) { return platform::RemoteCredential{name, secret, {}}; };
    settings.certificateAuthorityPath = certificatePath();
    if (kind_ == Kind::sftp)
        settings.knownHostsPath = knownHostsPath();
    return settings;
}

} // namespace ferlotest
