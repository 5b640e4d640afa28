#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

// The custom operators of comparison predicates (operator type 11): what a
// selector such as "ferloIsInTheLast:" does, given the left value (the
// receiver) and the right value (the argument). The model registers its
// operators at start-up; a comparison dispatches through this table only,
// never by reflection, so a selector nobody registered can do nothing but
// fail.
//
// Process-wide, like the runtime it stands for; safe to read from any thread.
class PredicateOperatorRegistry {
public:
    // May throw platform::FerloException; the exception reaches the caller
    // of the evaluation.
    using Function = std::function<bool(const Value& left, const Value& right)>;

    // Registers (or replaces) the function of `selector`.
    static void registerOperator(const QString& selector, Function function);
    static bool isRegistered(const QString& selector);
    // The function of `selector`, or an empty function when none is registered.
    static Function find(const QString& selector);
    // Grows with every registration: a function found earlier stands as long
    // as the generation it was found in does.
    static std::uint64_t generation();
};

} // namespace platform
