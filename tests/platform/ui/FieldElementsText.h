#pragma once

// How the token and tag field tests read a field's elements in their
// expectations and failures: "[text]" for strings, "<description>" for the
// objects (tokens, tags) between them.

#include "platform/core/Value.h"

#include <QString>

namespace fieldtest {

inline QString describe(const platform::Array& elements)
{
    QString text;
    for (const platform::Value& element : elements)
        text += element.isString() ? QStringLiteral("[%1]").arg(element.toString())
                                   : QStringLiteral("<%1>").arg(element.toObject()->description());
    return text;
}

} // namespace fieldtest
