#pragma once

#include <QList>
#include <QString>

#include <memory>

// One transfer protocol a server can be reached over: its URL scheme (the
// key of the table), the name the connection form shows, the port used when
// a server URL names none, whether it encrypts, whether SSH key files can be
// used, and the four-character keyring code under which its passwords are
// filed ('ftp ' is 0x66747020).
//
// The table (protocolInfoForProtocol) holds six, in the order the form lists
// them: "ftp" FTP 21; "ftps" FTP (Implicit TLS/SSL) 990; "ftpes" FTP
// (Explicit TLS/SSL) 21; "sftp" SFTP 22 (key files); "http" WebDAV 80;
// "https" WebDAV (HTTPS) 443. "ftps" and "ftpes" share the code 'ftps'.
class ComVantorel_FerloProtocolInfo {
public:
    ComVantorel_FerloProtocolInfo(QString protocol, QString displayName, quint64 defaultPort, bool isSecure,
                                  bool canUseKeyFile, quint32 secProtocolType);

    QString protocol() const { return protocol_; }
    void setProtocol(const QString& protocol) { protocol_ = protocol; }
    QString displayName() const { return displayName_; }
    void setDisplayName(const QString& name) { displayName_ = name; }
    quint64 defaultPort() const { return defaultPort_; }
    void setDefaultPort(quint64 port) { defaultPort_ = port; }
    bool isSecure() const { return isSecure_; }
    void setSecure(bool secure) { isSecure_ = secure; }
    bool canUseKeyFile() const { return canUseKeyFile_; }
    void setCanUseKeyFile(bool can) { canUseKeyFile_ = can; }
    quint32 secProtocolType() const { return secProtocolType_; }
    void setSecProtocolType(quint32 type) { secProtocolType_ = type; }

    // The four characters packed big-endian ("ftp " -> 0x66747020).
    static quint32 fourCharCode(const char (&code)[5]);

    // The registered protocol of `scheme` (exact, case-sensitive); none for others.
    static std::shared_ptr<const ComVantorel_FerloProtocolInfo> protocolInfoForProtocol(const QString& scheme);
    // Every registered protocol, in registration order.
    static QList<std::shared_ptr<const ComVantorel_FerloProtocolInfo>> registeredProtocols();
    // Stores `info` under its scheme, replacing an earlier entry in its place.
    static void registerProtocolInfo(const ComVantorel_FerloProtocolInfo& info);

private:
    QString protocol_;
    QString displayName_;
    quint64 defaultPort_ = 0;
    bool isSecure_ = false;
    bool canUseKeyFile_ = false;
    quint32 secProtocolType_ = 0;
};
