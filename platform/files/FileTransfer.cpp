#include "platform/files/FileTransfer.h"

#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"

namespace platform {

bool FileTransfer::move(const QString& source, const QString& target, Error* error)
{
    const QByteArray from = NativePath::encode(source);
    const QByteArray to = NativePath::encode(target);
    Error renameError;
    if (SafeRename::nativeRename(from, to, &renameError))
        return true;
    if (!SafeRename::isCrossDevice(renameError))
        return fail(error, renameError);
    TreeCopier::Manifest copied;
    if (!TreeCopier::copy(from, to, &copied, error))
        return false;
    TreeRemover::Options removal;
    removal.onlyUnchanged = &copied;
    Error removeError;
    if (TreeRemover::remove(from, removal, &removeError))
        return true;
    return fail(error, Error{removeError.domain, removeError.code,
                             QStringLiteral("%1 was copied to %2, but the original could not be removed "
                                            "completely: %3")
                                 .arg(source, target, removeError.description)});
}

bool FileTransfer::copy(const QString& source, const QString& target, Error* error)
{
    return TreeCopier::copy(NativePath::encode(source), NativePath::encode(target), nullptr, error);
}

} // namespace platform
