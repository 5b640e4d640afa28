#include "platform/files/FileTransfer.h"

#include "platform/core/AsciiText.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"

#include <QtDebug>

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace platform {

namespace {

// Copies under a partial name recorded in the journal first. When the copy
// failed and could not remove its partial item, the record stays behind for
// the next recovery.
bool journaledCopy(const FileOperationJournal& journal, FileOperationRecord record, TreeCopier::Manifest* manifest,
                   FileOperationJournal::Intent* intent, Error* error)
{
    // A taken target fails the copy before it changes anything; no record is
    // needed, and none may later take the item there for a finished copy.
    struct stat existing;
    if (::lstat(record.target.constData(), &existing) == 0)
        return TreeCopier::copy(record.source, record.target, manifest, error);
    const QByteArray partialName = TreeCopier::newPartialCopyName();
    record.temporary = NativePath::join(NativePath::parent(record.target), partialName);
    *intent = journal.begin(record, error);
    if (!intent->isValid())
        return false;
    if (TreeCopier::copy(record.source, record.target, manifest, error, partialName))
        return true;
    struct stat partial;
    if (::lstat(record.temporary.constData(), &partial) == 0)
        intent->abandon();
    return false;
}

// A path's native spelling for the one call that needs it: an ASCII path
// (most are) is narrowed into a buffer of its own on the stack, spelled as
// NativePath::encode spells it but without an allocation; any other path is
// NativePath::encode's answer.
class NativeSpelling {
public:
    explicit NativeSpelling(const QString& path)
    {
        const qsizetype size = path.size();
        if (size > 0 && size < qsizetype(sizeof buffer_)
            && AsciiText::narrowLeading(path.constData(), size, buffer_) == size) {
            buffer_[size] = '\0';
            bytes_ = QByteArray::fromRawData(buffer_, size);
        } else {
            bytes_ = NativePath::encode(path);
        }
    }
    NativeSpelling(const NativeSpelling&) = delete;
    NativeSpelling& operator=(const NativeSpelling&) = delete;

    // Ends with a NUL; valid while this object lives.
    const QByteArray& bytes() const { return bytes_; }
    // The same bytes in an array of their own, to outlive this object.
    QByteArray owned() const { return QByteArray(bytes_.constData(), bytes_.size()); }

private:
    char buffer_[PATH_MAX];
    QByteArray bytes_;
};

FileOperationRecord transferRecord(FileOperationRecord::Kind kind, QByteArray source, QByteArray target)
{
    FileOperationRecord record;
    record.kind = kind;
    record.source = std::move(source);
    record.target = std::move(target);
    return record;
}

} // namespace

void FileTransfer::settleAbandonedOperations()
{
    // Partial copies and half-moved items must not outlive the next operation.
    Error error;
    FileOperationJournal().recoverAbandonedOperations(&error);
    if (error.isSet())
        qWarning().noquote() << "An interrupted file operation could not be settled yet:" << error.toString();
}

bool FileTransfer::move(const QString& source, const QString& target, Error* error)
{
    settleAbandonedOperations();
    const NativeSpelling nativeSource(source);
    const NativeSpelling nativeTarget(target);
    Error renameError;
    if (SafeRename::nativeRename(nativeSource.bytes(), nativeTarget.bytes(), &renameError))
        return true;
    if (!SafeRename::isCrossDevice(renameError))
        return fail(error, renameError);
    const FileOperationRecord record
        = transferRecord(FileOperationRecord::Kind::Move, nativeSource.owned(), nativeTarget.owned());
    // Only a move between volumes copies, and only a copy is journaled.
    const FileOperationJournal journal;
    TreeCopier::Manifest copied;
    FileOperationJournal::Intent intent;
    if (!journaledCopy(journal, record, &copied, &intent, error))
        return false;
    TreeRemover::Options removal;
    removal.onlyUnchanged = &copied;
    Error removeError;
    if (TreeRemover::remove(record.source, removal, &removeError))
        return true;
    return fail(error, Error{removeError.domain, removeError.code,
                             QStringLiteral("%1 was copied to %2, but the original could not be removed "
                                            "completely: %3")
                                 .arg(source, target, removeError.description)});
}

bool FileTransfer::copy(const QString& source, const QString& target, Error* error)
{
    const FileOperationJournal journal;
    settleAbandonedOperations();
    FileOperationJournal::Intent intent;
    return journaledCopy(journal,
                         transferRecord(FileOperationRecord::Kind::Copy, NativePath::encode(source),
                                        NativePath::encode(target)),
                         nullptr, &intent, error);
}

} // namespace platform
