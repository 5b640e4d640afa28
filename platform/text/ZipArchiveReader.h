#pragma once

#include "platform/core/Error.h"
#include "platform/text/TextLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

namespace platform {

// Reads entries of a zip archive held in memory, through libarchive. Entries are
// only ever unpacked into memory, never onto the file system, so their names
// (which may say "../../anything") are plain strings here. Every unpacked entry,
// all of them together and the number of entries are bounded by TextLimits; an
// entry that unpacks past its bound is refused as a zip bomb rather than cut.
class ZipArchiveReader {
public:
    struct Entry {
        QByteArray name;
        QByteArray data;
    };

    static bool looksLikeZip(QByteArrayView head) { return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"); }

    // `zip` must outlive the reader.
    ZipArchiveReader(QByteArrayView zip, const TextLimits& limits) : zip_(zip), limits_(limits) {}

    // The names of the entries that are files, in archive order.
    bool entryNames(QList<QByteArray>* names, Error* error) const;

    // The contents of the file entries whose names `wanted` accepts, in archive order.
    bool readEntries(const std::function<bool(const QByteArray& name)>& wanted, QList<Entry>* entries, Error* error) const;

private:
    bool scan(const std::function<bool(const QByteArray& name)>& wanted, QList<QByteArray>* names, QList<Entry>* entries,
              Error* error) const;

    QByteArrayView zip_;
    TextLimits limits_;
};

} // namespace platform
