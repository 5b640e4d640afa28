#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ferlotest {

// Writes archives for the tests with libarchive's writer, so that fixtures
// can hold what no honest archiver writes: names with "..", absolute paths,
// links that lead out, and entries that unpack to far more than they take.
class ArchiveFixture {
public:
    enum class Type { File, Folder, Link, HardLink };
    struct Entry {
        QByteArray name;
        Type type = Type::File;
        QByteArray data;          // a file's contents; a link's target
        qint64 zeros = 0;         // a file of this many zero bytes instead of `data`
        int permissions = -1;     // the stored mode bits; -1 for 0644 (a folder 0755)
    };
    enum class Format { Zip, TarGzip, SevenZip };

    static Entry file(const QByteArray& name, const QByteArray& data) { return {name, Type::File, data, 0}; }
    static Entry folder(const QByteArray& name) { return {name, Type::Folder, {}, 0}; }
    static Entry link(const QByteArray& name, const QByteArray& target) { return {name, Type::Link, target, 0}; }
    static Entry hardLink(const QByteArray& name, const QByteArray& target) { return {name, Type::HardLink, target, 0}; }
    static Entry zeros(const QByteArray& name, qint64 size) { return {name, Type::File, {}, size}; }
    static Entry withPermissions(Entry entry, int permissions)
    {
        entry.permissions = permissions;
        return entry;
    }

    // Writes the entries, in order, to a new archive at `path`.
    static bool write(const QString& path, Format format, const QList<Entry>& entries);
};

} // namespace ferlotest
