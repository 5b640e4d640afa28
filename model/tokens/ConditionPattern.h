#pragma once

#include "platform/core/Value.h"

#include <QtGlobal>

#include <optional>
#include <utility>

// What conditions need of a match pattern: its literal strings and tokens in
// order, and where in the text its last match lay. The pattern class of this
// module implements it (it derives from platform::Object as well).
class ComVantorel_FerloConditionPattern {
public:
    virtual ~ComVantorel_FerloConditionPattern() = default;

    virtual platform::Array patternArray() const = 0;
    // Location and length of the last match, if there was one.
    virtual std::optional<std::pair<qint64, qint64>> matchedRange() const = 0;
};
