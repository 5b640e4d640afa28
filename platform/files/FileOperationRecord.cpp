/*
 * Turns a file operation record into lines of text and reads such text back. toData() skips empty
 * fields, and parse() leaves a field without a line empty, so unset fields survive the round trip.
 * parse() refuses data it cannot trust as a whole instead of returning a half-filled record.
 */
#include "platform/files/FileOperationRecord.h"

#include "platform/core/PercentEncoder.h"

#include <QList>

namespace platform {

namespace {

const QByteArray header = QByteArrayLiteral("ferlo-operation 1");

// Writing and reading share this table. A kind without a row here would be written with no kind
// line, and parse() would then refuse the record.
constexpr struct {
    FileOperationRecord::Kind kind;
    const char* name;
} kindNames[] = {
    {FileOperationRecord::Kind::Move, "move"},
    {FileOperationRecord::Kind::Copy, "copy"},
    {FileOperationRecord::Kind::Trash, "trash"},
    {FileOperationRecord::Kind::Restore, "restore"},
    {FileOperationRecord::Kind::TrashCopy, "trash-copy"},
    {FileOperationRecord::Kind::WorkFolder, "work-folder"},
    {FileOperationRecord::Kind::ParkedFolder, "parked-folder"},
};

Error recordError(const QString& why)
{
    return Error{QStringLiteral("FileOperationJournal"), 1, QStringLiteral("Unreadable operation record: %1").arg(why)};
}

// Empty passes because a record need not use every path. A NUL is refused because system calls
// stop at it: "/a\0b" would act on "/a".
bool isUsablePath(const QByteArray& path)
{
    return path.isEmpty() || (path.startsWith('/') && !path.contains('\0'));
}

} // namespace

QByteArray FileOperationRecord::toData() const
{
    QByteArray data = header + '\n';
    for (const auto& entry : kindNames) {
        if (entry.kind == kind)
            data += QByteArray("kind ") + entry.name + '\n';
    }
    static constexpr PercentEncoder pathEncoder("/");
    // Values are encoded because parse() splits at newlines before it decodes; a raw newline in a
    // file name would cut the value short.
    const auto add = [&data](const char* key, const QByteArray& value) {
        if (value.isEmpty())
            return;
        data.append(key).append(' ');
        pathEncoder.append(data, QByteArrayView(value));
        data.append('\n');
    };
    add("source", source);
    add("target", target);
    add("temporary", temporary);
    add("trash-item", trashItem);
    add("trash-info", trashInfo);
    add("trash-info-data", trashInfoData);
    return data;
}

std::optional<FileOperationRecord> FileOperationRecord::parse(const QByteArray& data, Error* error)
{
    const QList<QByteArray> lines = data.split('\n');
    // The whole first line must match, so "ferlo-operation 10" is refused. Data of exactly 65536
    // bytes still passes.
    if (data.size() > maximumSize || lines.isEmpty() || lines.first() != header) {
        fail(error, recordError(QStringLiteral("not an operation record")));
        return std::nullopt;
    }
    FileOperationRecord record;
    // Needed because record.kind starts as Move: without the flag, a missing or unknown kind would
    // pass for a move.
    bool hasKind = false;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype space = line.indexOf(' ');
        // The newline after the last line leaves an empty piece, which is skipped here.
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        // Only the first space separates, so "source /a%20b" gives the key "source" and the value
        // "/a b". If a key repeats, its last line wins.
        const QByteArray value = QByteArray::fromPercentEncoding(line.mid(space + 1));
        if (key == "kind") {
            for (const auto& entry : kindNames) {
                if (value == entry.name) {
                    record.kind = entry.kind;
                    hasKind = true;
                }
            }
        } else if (key == "source") {
            record.source = value;
        } else if (key == "target") {
            record.target = value;
        } else if (key == "temporary") {
            record.temporary = value;
        } else if (key == "trash-item") {
            record.trashItem = value;
        } else if (key == "trash-info") {
            record.trashInfo = value;
        } else if (key == "trash-info-data") {
            record.trashInfoData = value;
        }
    }
    if (!hasKind || record.source.isEmpty()) {
        fail(error, recordError(QStringLiteral("no kind or no source")));
        return std::nullopt;
    }
    // trashInfoData is left out because it holds file content, not a path.
    for (const QByteArray* path : {&record.source, &record.target, &record.temporary, &record.trashItem,
                                   &record.trashInfo}) {
        if (!isUsablePath(*path)) {
            fail(error, recordError(QStringLiteral("a path is not absolute")));
            return std::nullopt;
        }
    }
    return record;
}

} // namespace platform
