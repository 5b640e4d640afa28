#pragma once

#include "model/files/StringMatching.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

// The right side of the pattern conditions ("the name matches <pattern>"):
// a match pattern, or a list of pattern tokens that is made into one.
//
// A match pattern is an object that is a ComVantorel_FerloStringMatching
// (ComVantorel_FerloPattern). A list of pattern tokens and literal strings
// is made into a ComVantorel_FerloPattern over those elements, with the
// occurrence as its "matchOccurrenceOption"; its tokens are the rule's, so
// what it captures reaches the rule's custom tokens. Anything else raises
// "FerloRuleEvaluationException".
class ComVantorel_FerloPatternOperand {
public:
    static inline const QString matchOccurrenceOption = QStringLiteral("matchOccurrenceOption");

    ComVantorel_FerloPatternOperand() = delete;

    // The pattern `operand` stands for; raises as the class comment says.
    // `selector` names the operator in the reason of the exception.
    static std::shared_ptr<const ComVantorel_FerloStringMatching> patternOf(const platform::Value& operand,
                                                                           const QString& selector,
                                                                           qint64 occurrence = 0);
};
