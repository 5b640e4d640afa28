#include "platform/files/CopyFaultHook.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<const CopyFaultHook*> installed{nullptr};

} // namespace

CopyFaultHook::CopyFaultHook(Fault fault) : fault_(std::move(fault)), previous_(installed.exchange(this)) {}

CopyFaultHook::~CopyFaultHook() { installed.store(previous_); }

int CopyFaultHook::injectedError(const QByteArray& relativePath, qint64 offset)
{
    const CopyFaultHook* hook = installed.load();
    return hook && hook->fault_ ? hook->fault_(relativePath, offset) : 0;
}

} // namespace platform
