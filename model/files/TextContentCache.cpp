#include "model/files/TextContentCache.h"

#include "model/files/Common.h"
#include "platform/core/AtomicFile.h"
#include "platform/files/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QByteArray headerTitle = QByteArrayLiteral("Ferlo text content 1\n");

} // namespace

ComVantorel_FerloTextContentCache::ComVantorel_FerloTextContentCache(QString folder, qint64 maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes)
{
}

ComVantorel_FerloTextContentCache ComVantorel_FerloTextContentCache::userCache()
{
    return ComVantorel_FerloTextContentCache(ComVantorel_FerloCommon::ferloCachesPath()
                                             + QStringLiteral("/Text Content"));
}

std::optional<ComVantorel_FerloTextContentCache::FileIdentity>
ComVantorel_FerloTextContentCache::identityOfFileAtPath(const QString& path)
{
    struct stat info {};
    if (::stat(platform::NativePath::encode(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return platform::FileVersion::ofAttributes(info);
}

QString ComVantorel_FerloTextContentCache::entryPath(const FileIdentity& identity) const
{
    return QStringLiteral("%1/%2-%3-%4-%5-%6.txt")
        .arg(folder_, QString::number(quint64(identity.device), 16), QString::number(quint64(identity.inode), 16),
             QString::number(identity.size, 16), QString::number(identity.modificationSeconds, 16),
             QString::number(identity.modificationNanoseconds, 16));
}

QByteArray ComVantorel_FerloTextContentCache::header(const FileIdentity& identity)
{
    return headerTitle + QByteArray::number(quint64(identity.device)) + ' ' + QByteArray::number(quint64(identity.inode))
        + ' ' + QByteArray::number(identity.size) + ' ' + QByteArray::number(identity.modificationSeconds) + ' '
        + QByteArray::number(identity.modificationNanoseconds) + '\n';
}

std::optional<QString> ComVantorel_FerloTextContentCache::text(const FileIdentity& identity) const
{
    const QString path = entryPath(identity);
    const QByteArray expectedHeader = header(identity);
    QByteArray contents;
    if (!platform::AtomicFile::read(path, maxEntryBytes + expectedHeader.size(), &contents))
        return std::nullopt;
    if (contents.startsWith(expectedHeader)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(contents).sliced(expectedHeader.size()));
        if (!decoder.hasError()) {
            // Marks the entry used, so that eviction takes it last.
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
            if (text.isNull())
                text = QLatin1String(""); // a document without words
            return text;
        }
    }
    QFile::remove(path);
    return std::nullopt;
}

bool ComVantorel_FerloTextContentCache::store(const FileIdentity& identity, const QString& text,
                                              platform::Error* error) const
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > maxEntryBytes)
        return platform::fail(error, platform::posixError(EFBIG, QStringLiteral("The text is too large to keep")));
    if (!makeFolder(error) || !platform::AtomicFile::writeReplacingLink(entryPath(identity), header(identity) + bytes, error))
        return false;
    evictLeastRecentlyUsed();
    return true;
}

bool ComVantorel_FerloTextContentCache::makeFolder(platform::Error* error) const
{
    const QFileInfo info(folder_);
    if (info.isDir())
        return true;
    // Texts of the user's documents are the user's alone.
    if (!QDir().mkpath(info.path())
        || (::mkdir(QFile::encodeName(folder_).constData(), 0700) != 0 && errno != EEXIST))
        return platform::fail(error,
                              platform::posixError(errno, QStringLiteral("Could not make the folder %1").arg(folder_)));
    return true;
}

void ComVantorel_FerloTextContentCache::evictLeastRecentlyUsed() const
{
    QFileInfoList entries = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.size();
    if (total <= maxBytes_)
        return;
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& left, const QFileInfo& right) {
        return left.lastModified() < right.lastModified();
    });
    for (const QFileInfo& entry : entries) {
        if (total <= maxBytes_)
            break;
        if (QFile::remove(entry.filePath()))
            total -= entry.size();
    }
}
