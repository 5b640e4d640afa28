#pragma once

#include "platform/core/Value.h"

// How the custom operators read a number from their argument.
class ComVantorel_FerloOperatorArgument {
public:
    ComVantorel_FerloOperatorArgument() = delete;

    // The 64-bit integer value of `value` (a wrapped value counts as the
    // value it holds): a number's (a real truncated toward zero, clamped to
    // the 64-bit range), a text's leading integer after white space ("12
    // files" gives 12, "x" gives 0), 0 for anything else.
    static qint64 integerValue(const platform::Value& value);
};
