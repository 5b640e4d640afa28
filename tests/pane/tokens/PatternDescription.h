#pragma once

// A pattern in words for the tests' comparisons: strings as they stand,
// tokens as <name>.

#include "model/tokens/FormatToken.h"
#include "platform/core/Value.h"

#include <QString>

namespace tokenstest {

inline QString describePattern(const platform::Array& elements)
{
    QString text;
    for (const platform::Value& element : elements) {
        const auto token = element.as<ComVantorel_FerloFormatToken>();
        text += token ? QStringLiteral("<%1>").arg(token->name()) : element.toString();
    }
    return text;
}

} // namespace tokenstest
