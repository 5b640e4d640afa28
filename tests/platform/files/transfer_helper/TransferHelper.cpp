// A second process for the tests of interrupted file operations: it settles
// what killed runs left, as a program does at its start, then moves, trashes
// or trashes copies of every item of a folder, and with a step number it
// kills itself with SIGKILL when that many copy blocks and operation steps
// have been reached.
//   move <folder a> <folder b> [step]   moves all of a into b, or all of b into a when a is empty
//   trash <folder> <home Trash> <mount table> [step]   trashes every item of the folder
//   trash-copy <folder> <home Trash> <mount table> [step]   trashes a copy of every item of the folder
// The journal folder comes from XDG_STATE_HOME. Exit 0 when every item went,
// 1 when one failed (the error on stderr), 3 for bad arguments.

#include "platform/files/CopyFaultHook.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"
#include "platform/files/Trash.h"
#include "platform/files/TreeCopier.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

using namespace platform;

namespace {

long long stepsLeft = 0;

void countStep()
{
    if (stepsLeft > 0 && --stepsLeft == 0)
        ::raise(SIGKILL);
}

// The items of a folder, without partial copies (the journal's business).
QList<QByteArray> itemsOf(const QByteArray& folder)
{
    QList<QByteArray> items;
    Error error;
    const FileDescriptor fd = DirectoryEntries::openDirectory(AT_FDCWD, folder, NativePath::decode(folder), &error);
    for (const QByteArray& name : fd.isValid() ? DirectoryEntries::list(fd.get(), QString(), &error).value_or(QList<QByteArray>())
                                               : QList<QByteArray>()) {
        if (!TreeCopier::isPartialCopyName(name))
            items.append(name);
    }
    return items;
}

int report(const QByteArray& item, const Error& error)
{
    std::fprintf(stderr, "%s: %s\n", item.constData(), qPrintable(error.toString()));
    return 1;
}

int moveAll(const QByteArray& a, const QByteArray& b)
{
    const bool forward = !itemsOf(a).isEmpty();
    const QByteArray from = forward ? a : b;
    const QByteArray to = forward ? b : a;
    int result = 0;
    for (const QByteArray& name : itemsOf(from)) {
        Error error;
        if (!FileTransfer::move(NativePath::decode(NativePath::join(from, name)),
                                NativePath::decode(NativePath::join(to, name)), &error))
            result = report(name, error);
    }
    return result;
}

int trashAll(const QByteArray& folder, const QString& homeTrash, const QString& mountTable, bool copies)
{
    const Trash trash(homeTrash, mountTable);
    int result = 0;
    for (const QByteArray& name : itemsOf(folder)) {
        const QString item = NativePath::decode(NativePath::join(folder, name));
        Error error;
        if ((copies ? trash.copyToTrash(item, &error) : trash.moveToTrash(item, &error)).isEmpty())
            result = report(name, error);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool move = argc >= 4 && argc <= 5 && std::strcmp(argv[1], "move") == 0;
    const bool copies = argc >= 5 && argc <= 6 && std::strcmp(argv[1], "trash-copy") == 0;
    const bool trash = copies || (argc >= 5 && argc <= 6 && std::strcmp(argv[1], "trash") == 0);
    if (!move && !trash)
        return 3;
    const int stepArgument = move ? 4 : 5;
    stepsLeft = argc > stepArgument ? std::atoll(argv[stepArgument]) : 0;
    const CopyFaultHook blocks([](const QByteArray&, qint64) {
        countStep();
        return 0;
    });
    const OperationStepHook steps([](const char*) { countStep(); });

    Error error;
    FileOperationJournal().recoverAbandonedOperations(&error);
    if (error.isSet())
        std::fprintf(stderr, "recovery: %s\n", qPrintable(error.toString()));
    if (move)
        return moveAll(argv[2], argv[3]);
    return trashAll(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), copies);
}
