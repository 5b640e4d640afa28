#include "platform/files/OperationStepHook.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<const OperationStepHook*> installed{nullptr};

} // namespace

OperationStepHook::OperationStepHook(Step step) : step_(std::move(step)), previous_(installed.exchange(this)) {}

OperationStepHook::~OperationStepHook() { installed.store(previous_); }

void OperationStepHook::reached(const char* step)
{
    const OperationStepHook* hook = installed.load();
    if (hook && hook->step_)
        hook->step_(step);
}

} // namespace platform
