/*
 * Keeps the process-wide table of transfer protocols, looked up by URL scheme. The table is built
 * with its standard entries on first use, and lookup, listing and registration all take the same
 * mutex. Entries are shared as const objects, so a changed protocol is registered as a new entry
 * instead of being edited in place.
 */
#include "model/actions/ProtocolInfo.h"

#include <mutex>

namespace {

using Info = ComVantorel_FerloProtocolInfo;
using Table = QList<std::shared_ptr<const Info>>;

std::mutex tableMutex;

// Hands out the table itself, so callers must hold tableMutex for as long as they use the
// reference.
Table& table()
{
    static Table protocols = [] {
        // The parameter type takes exactly four characters and the terminator, so a literal of
        // another length does not compile.
        const auto code = [](const char(&text)[5]) { return Info::fourCharCode(text); };
        return Table{
            std::make_shared<Info>(QStringLiteral("ftp"), QStringLiteral("FTP"), 21, false, false, code("ftp ")),
            std::make_shared<Info>(QStringLiteral("ftps"), QStringLiteral("FTP (Implicit TLS/SSL)"), 990, true, false, code("ftps")),
            std::make_shared<Info>(QStringLiteral("ftpes"), QStringLiteral("FTP (Explicit TLS/SSL)"), 21, true, false, code("ftps")),
            std::make_shared<Info>(QStringLiteral("sftp"), QStringLiteral("SFTP"), 22, true, true, code("ssh ")),
            std::make_shared<Info>(QStringLiteral("http"), QStringLiteral("WebDAV"), 80, false, false, code("http")),
            std::make_shared<Info>(QStringLiteral("https"), QStringLiteral("WebDAV (HTTPS)"), 443, true, false, code("htps")),
        };
    }();
    return protocols;
}

} // namespace

ComVantorel_FerloProtocolInfo::ComVantorel_FerloProtocolInfo(QString protocol, QString displayName,
                                                             quint64 defaultPort, bool isSecure, bool canUseKeyFile,
                                                             quint32 secProtocolType)
    : protocol_(std::move(protocol)), displayName_(std::move(displayName)), defaultPort_(defaultPort),
      isSecure_(isSecure), canUseKeyFile_(canUseKeyFile), secProtocolType_(secProtocolType)
{
}

quint32 ComVantorel_FerloProtocolInfo::fourCharCode(const char (&code)[5])
{
    // Going through quint8 keeps a character above 0x7F from being sign-extended over the higher
    // bytes. "ssh " gives 0x73736820.
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8)
           | quint32(quint8(code[3]));
}

std::shared_ptr<const ComVantorel_FerloProtocolInfo> ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(
    const QString& scheme)
{
    std::lock_guard lock(tableMutex);
    for (const auto& info : table())
        if (info->protocol() == scheme)
            return info;
    return nullptr;
}

QList<std::shared_ptr<const ComVantorel_FerloProtocolInfo>> ComVantorel_FerloProtocolInfo::registeredProtocols()
{
    std::lock_guard lock(tableMutex);
    // Returns a copy of the list, so the caller can walk it after the lock is gone.
    return table();
}

void ComVantorel_FerloProtocolInfo::registerProtocolInfo(const ComVantorel_FerloProtocolInfo& info)
{
    std::lock_guard lock(tableMutex);
    auto entry = std::make_shared<const Info>(info);
    for (auto& existing : table())
        if (existing->protocol() == info.protocol()) {
            // Only the table's pointer changes; whoever still holds the old entry keeps it alive
            // and unchanged.
            existing = entry;
            return;
        }
    table().append(entry);
}
