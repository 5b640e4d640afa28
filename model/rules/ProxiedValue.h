#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;

// An object that the custom operators answer for through another value: the
// predicate proxy token, which stands for the value a custom token captured
// for the file being evaluated. The token class implements it (it derives
// from platform::Object as well, so that it travels in a platform::Value).
//
// The operators (ComVantorel_FerloCustomOperators) then apply to the proxied
// value: the text tests need a string, the date tests a date, and any other
// kind raises "FerloRuleEvaluationException" with the reason "Unexpected
// value type in <selector>: <value>"; the change test keeps its history for
// the bound file under the change key; the rank test never holds (the
// proxied value belongs to no file).
class ComVantorel_FerloProxiedValue {
public:
    virtual ~ComVantorel_FerloProxiedValue() = default;

    // The value the operators work on (a string or date wrapper, or another
    // value as it came).
    virtual platform::Value ferloProxiedValue() = 0;
    // The key under which the change test remembers the value.
    virtual QString ferloValueChangeKey() const = 0;
    // The file being evaluated; none outside an evaluation.
    virtual std::shared_ptr<ComVantorel_FerloFileData> ferloBoundFileData() const = 0;

protected:
    ComVantorel_FerloProxiedValue() = default;
    ComVantorel_FerloProxiedValue(const ComVantorel_FerloProxiedValue&) = default;
    ComVantorel_FerloProxiedValue& operator=(const ComVantorel_FerloProxiedValue&) = default;
};
