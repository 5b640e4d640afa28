#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileVersion.h"

#include <QString>

#include <optional>

// The extracted text of documents, kept between passes in our cache folder so
// that a text condition extracts a document's text again only when the
// document changed. There is no content index on this system to ask; this
// cache is what keeps a pass from re-reading every document.
//
// An entry belongs to one version of one file (platform::FileVersion: its
// device, inode, size and modification time to the nanosecond). A changed,
// replaced or moved-in file has another version and so misses; a file that is
// only renamed, tagged or commented keeps its entry.
//
// Each entry is a file of its own in the cache folder (made private to the
// user), written atomically (platform::AtomicFile); it starts with a header
// that repeats the identity, and is read defensively: only up to the size
// limit, only with the exact header, only as valid UTF-8; anything else is a
// miss and the damaged entry is removed. Reading an entry marks it used. After
// every store the entries least recently used are removed until the folder
// holds no more than the byte budget. Texts larger than maxEntryBytes are not
// kept. Several processes may share the folder: an entry removed by another
// one is just a miss.
class ComVantorel_FerloTextContentCache {
public:
    using FileIdentity = platform::FileVersion;

    static constexpr qint64 defaultMaxBytes = 128LL * 1024 * 1024;
    static constexpr qint64 maxEntryBytes = 16LL * 1024 * 1024;

    // The cache in `folder` (made when first stored into), holding at most
    // `maxBytes` of entries.
    explicit ComVantorel_FerloTextContentCache(QString folder, qint64 maxBytes = defaultMaxBytes);
    // The user's cache: "Text Content" in our caches folder
    // (ComVantorel_FerloCommon::ferloCachesPath).
    static ComVantorel_FerloTextContentCache userCache();

    // The version of the regular file at `path` as it is now (links
    // followed); none when it cannot be read or is no regular file.
    static std::optional<FileIdentity> identityOfFileAtPath(const QString& path);

    // The text kept for that version of the file; none on a miss.
    std::optional<QString> text(const FileIdentity& identity) const;
    // Keeps `text` for that version of the file, then trims the folder to the
    // budget. False with *error when it could not be written (the cache is
    // only ever a help: callers go on without it).
    bool store(const FileIdentity& identity, const QString& text, platform::Error* error = nullptr) const;

    const QString& folder() const { return folder_; }

private:
    QString entryPath(const FileIdentity& identity) const;
    static QByteArray header(const FileIdentity& identity);
    bool makeFolder(platform::Error* error) const;
    void evictLeastRecentlyUsed() const;

    QString folder_;
    qint64 maxBytes_;
};
