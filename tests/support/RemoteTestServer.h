#pragma once

#include "platform/net/RemoteConnection.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace ferlotest {

// A real file server on 127.0.0.1 for one test, serving a fresh folder:
// pyftpdlib for FTP and FTPS (explicit and implicit TLS), rclone for SFTP and
// WebDAV (plain and HTTPS). TLS servers use a self-signed certificate made
// with openssl for 127.0.0.1; the SFTP server a host key made with
// ssh-keygen, listed in a known-hosts file of its own. The server is stopped
// when the object goes.
class RemoteTestServer {
public:
    enum class Kind { ftp, ftpsImplicit, ftpsExplicit, sftp, webdav, webdavSecure };

    // `ftpPermissions`: what the FTP user may do, in pyftpdlib's letters
    // ("elradfmwMT", everything, when empty); other servers allow everything.
    explicit RemoteTestServer(Kind kind, const QString& ftpPermissions = QString());
    ~RemoteTestServer();

    // Empty when the server runs; else why not (a missing program: the test skips).
    QString skipReason() const { return skipReason_; }
    // Empty when the server runs; else what went wrong starting it (a failure).
    QString failure() const { return failure_; }

    static QString schemeOf(Kind kind);
    static QString nameOf(Kind kind);

    // "<scheme>://<user>@127.0.0.1:<port>/".
    QUrl url() const;
    QString user() const { return QStringLiteral("ferlo"); }
    QString password() const { return QStringLiteral("s3cret-pass"); }
    // The folder the server serves.
    QString root() const;
    // The self-signed certificate (TLS kinds): trust it as an authority.
    QString certificatePath() const;
    // A known-hosts file that lists the SFTP server's key.
    QString knownHostsPath() const;
    // A known-hosts file that lists another key for the same host and port.
    QString wrongKnownHostsPath() const;

    // Settings that trust this server and log in to it.
    platform::RemoteConnectionSettings trustingSettings() const;

    // Ends the server at once (SIGKILL), as a crash would.
    void kill();

private:
    bool makeCertificate();
    bool makeHostKeys();
    bool waitUntilListening();
    QString knownHostsFor(const QString& publicKey, const QString& fileName) const;

    Kind kind_;
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
    QString skipReason_;
    QString failure_;
};

// A free TCP port on 127.0.0.1 (bound to port 0 and released).
quint16 freeLocalPort();

// A server on 127.0.0.1 that takes connections and never says a word, for
// time-outs. It stops listening when the object goes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    quint16 port() const { return port_; }

private:
    int descriptor_ = -1;
    quint16 port_ = 0;
};

} // namespace ferlotest
