#include "model/files/WalkFaultHook.h"

#include <atomic>

namespace {

std::atomic<const ComVantorel_FerloWalkFaultHook*> installed{nullptr};

} // namespace

ComVantorel_FerloWalkFaultHook::ComVantorel_FerloWalkFaultHook(Fault fault)
    : fault_(std::move(fault)), previous_(installed.exchange(this))
{
}

ComVantorel_FerloWalkFaultHook::~ComVantorel_FerloWalkFaultHook() { installed.store(previous_); }

int ComVantorel_FerloWalkFaultHook::injectedError(const QString& folderPath)
{
    const ComVantorel_FerloWalkFaultHook* hook = installed.load();
    return hook && hook->fault_ ? hook->fault_(folderPath) : 0;
}
