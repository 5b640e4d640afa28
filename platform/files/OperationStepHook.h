#pragma once

#include <functional>

namespace platform {

// Lets a test stop a move, copy or trashing at a named step (typically by
// killing its own process there), to show that the next operation finishes or
// undoes what was left half done. While an object of this class lives, the
// file operations call its function at each step; nothing in the program
// installs one. CopyFaultHook reaches into the copying of data itself.
//
// Steps: "operation recorded" (the journal holds the intent, nothing changed
// yet), "trash name reserved" (the info file exists, the item has not moved),
// "copy placed" (the finished copy carries its name, a moved source is still
// there), "item removed" (one item of a tree went) and "empty folder checked"
// (a trashed folder was found empty and is about to be removed).
class OperationStepHook {
public:
    using Step = std::function<void(const char* step)>;

    explicit OperationStepHook(Step step);
    ~OperationStepHook();
    OperationStepHook(const OperationStepHook&) = delete;
    OperationStepHook& operator=(const OperationStepHook&) = delete;

    static void reached(const char* step);

private:
    Step step_;
    const OperationStepHook* previous_;
};

} // namespace platform
