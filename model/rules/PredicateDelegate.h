#pragma once

#include <memory>

class ComVantorel_FerloRuleMatchRecord;

// Learns how each condition of a tree evaluated: the rule preview and the
// condition rows of the rule editor set themselves as delegate of a rule's
// combined condition or of single conditions. The worker sets none.
//
// A condition node holds its delegate weakly (it never keeps it alive).
class ComVantorel_FerloPredicateDelegate {
public:
    virtual ~ComVantorel_FerloPredicateDelegate() = default;

    // Sent after each evaluation of a node that has this delegate, with the
    // node's own record (no rule, the file, the result, whether it was
    // evaluated, and for comparisons the fields, ranges, tokens and error).
    virtual void predicateEvaluated(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record) = 0;
};
