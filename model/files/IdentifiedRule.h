#pragma once

#include <QString>

// What the file data needs of the rule in the execution context's "Current
// Rule": the identifier under which the rule's value cache is kept in the
// record's "ValueCache". The rule class implements it (it derives from
// platform::Object as well, so that it travels in a platform::Value).
class ComVantorel_FerloIdentifiedRule {
public:
    virtual ~ComVantorel_FerloIdentifiedRule() = default;

    // The rule's identifier as a UUID string; empty when it has none.
    virtual QString identifierString() const = 0;
};
