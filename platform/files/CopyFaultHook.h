#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace platform {

// Lets a test make TreeCopier fail at a chosen point, to show that a failed
// copy or move leaves no partial item behind and the source untouched. While
// an object of this class lives, the copier asks its function before every
// block it writes; an answer other than 0 is taken as the errno of a failed
// write. Nothing in the program installs one.
class CopyFaultHook {
public:
    // `relativePath` is the item being written, from the copied item's own name
    // down ("photos/a.jpg"); `offset` is where the next block would go.
    using Fault = std::function<int(const QByteArray& relativePath, qint64 offset)>;

    explicit CopyFaultHook(Fault fault);
    ~CopyFaultHook();
    CopyFaultHook(const CopyFaultHook&) = delete;
    CopyFaultHook& operator=(const CopyFaultHook&) = delete;

    // The error to inject before writing at `offset` of `relativePath`; 0 when
    // no hook is installed.
    static int injectedError(const QByteArray& relativePath, qint64 offset);

private:
    Fault fault_;
    const CopyFaultHook* previous_;
};

} // namespace platform
