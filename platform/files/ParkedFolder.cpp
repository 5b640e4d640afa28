#include "platform/files/ParkedFolder.h"

#include "platform/files/FileOperationRecovery.h"
#include "platform/files/NativePath.h"
#include "platform/files/UniqueName.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

QString ParkedFolder::create(const QString& directory, const QString& baseName, const QString& finalPath,
                             FileOperationJournal::Intent* intent, Error* error)
{
    FileOperationRecord record;
    record.kind = FileOperationRecord::Kind::ParkedFolder;
    record.target = NativePath::encode(finalPath);
    for (int number = 1; number <= UniqueName::maxNumber; ++number) {
        record.source = NativePath::join(NativePath::encode(directory),
                                         NativePath::encode(UniqueName::candidate(baseName, number)));
        struct stat info;
        // Names in use are passed over before a record is written for them.
        if (::lstat(record.source.constData(), &info) == 0)
            continue;
        const bool recorded = intent->isValid() ? intent->update(record, error)
                                                : (*intent = FileOperationJournal().begin(record, error)).isValid();
        if (!recorded)
            return QString();
        if (::mkdir(record.source.constData(), 0777) == 0)
            return NativePath::decode(record.source);
        if (errno != EEXIST) {
            fail(error, posixError(errno, QStringLiteral("Could not create a folder for %1 in %2").arg(baseName, directory)));
            intent->finish();
            return QString();
        }
    }
    fail(error, posixError(EEXIST, QStringLiteral("No free name for a folder %1 in %2").arg(baseName, directory)));
    intent->finish();
    return QString();
}

void ParkedFolder::discard(const QString& path, FileOperationJournal::Intent* intent)
{
    FileOperationRecord record;
    record.kind = FileOperationRecord::Kind::ParkedFolder;
    record.source = NativePath::encode(path);
    Error error;
    // Without a final name nothing is renamed: only empty folders go.
    if (FileOperationRecovery::settle(record, &error))
        intent->finish();
    else
        intent->abandon();
}

} // namespace platform
