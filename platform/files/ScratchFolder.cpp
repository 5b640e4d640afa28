#include "platform/files/ScratchFolder.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeRemover.h"

#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray namePrefix(const QString& prefix)
{
    return '.' + NativePath::encode(prefix) + '-';
}

QByteArray randomSuffix()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, '0');
    for (char& letter : suffix)
        letter = letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))];
    return suffix;
}

} // namespace

QString ScratchFolder::create(const QString& directory, const QString& prefix, FileOperationJournal::Intent* intent,
                              Error* error)
{
    removeAbandoned(directory, prefix);
    const QByteArray start = namePrefix(prefix) + QByteArray::number(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        FileOperationRecord record;
        record.kind = FileOperationRecord::Kind::WorkFolder;
        record.source = NativePath::join(NativePath::encode(directory), start + randomSuffix());
        const bool recorded = intent->isValid() ? intent->update(record, error)
                                                : (*intent = FileOperationJournal().begin(record, error)).isValid();
        if (!recorded)
            return QString();
        if (::mkdir(record.source.constData(), 0700) == 0)
            return NativePath::decode(record.source);
        if (errno != EEXIST)
            break;
    }
    fail(error, posixError(errno, QStringLiteral("Could not make a working folder in %1").arg(directory)));
    intent->finish();
    return QString();
}

bool ScratchFolder::remove(const QString& path, FileOperationJournal::Intent* intent, Error* error)
{
    TreeRemover::Options options;
    options.makeFoldersWritable = true;
    if (!TreeRemover::remove(NativePath::encode(path), options, error)) {
        intent->abandon();
        return false;
    }
    intent->finish();
    return true;
}

QString ScratchFolder::create(const QString& directory, const QString& prefix, Error* error)
{
    removeAbandoned(directory, prefix);
    QByteArray path = NativePath::join(NativePath::encode(directory),
                                       namePrefix(prefix) + QByteArray::number(::getpid()) + "-XXXXXX");
    if (!::mkdtemp(path.data())) {
        fail(error, posixError(errno, QStringLiteral("Could not make a working folder in %1").arg(directory)));
        return QString();
    }
    return NativePath::decode(path);
}

void ScratchFolder::removeAbandoned(const QString& directory, const QString& prefix)
{
    const FileDescriptor folder = DirectoryEntries::openDirectory(AT_FDCWD, NativePath::encode(directory), directory,
                                                                  nullptr);
    if (!folder.isValid())
        return;
    const std::optional<QList<QByteArray>> names = DirectoryEntries::list(folder.get(), directory, nullptr);
    const QByteArray start = namePrefix(prefix);
    for (const QByteArray& name : names.value_or(QList<QByteArray>())) {
        if (!name.startsWith(start))
            continue;
        bool isNumber = false;
        const qint64 pid = name.mid(start.size()).split('-').value(0).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        TreeRemover::Options options;
        options.makeFoldersWritable = true;
        TreeRemover::remove(NativePath::join(NativePath::encode(directory), name), options, nullptr);
    }
}

} // namespace platform
