#include "platform/files/ScratchFolder.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeRemover.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray namePrefix(const QString& prefix)
{
    return '.' + NativePath::encode(prefix) + '-';
}

} // namespace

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
