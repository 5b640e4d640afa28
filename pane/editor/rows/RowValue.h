#pragma once

#include "platform/core/Value.h"

#include <optional>

// Whether a value a row builds can stand in a rule: present, and neither
// an empty text nor an empty list. Conditions and actions alike.
inline bool ferloIsFilledRowValue(const std::optional<platform::Value>& value)
{
    if (!value || value->isNull())
        return false;
    if (value->isString())
        return !value->toString().isEmpty();
    return !value->isArray() || !value->toArray().isEmpty();
}
