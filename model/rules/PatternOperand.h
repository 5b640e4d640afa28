#pragma once

#include "model/files/StringMatching.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

// The right side of the pattern conditions ("the name matches <pattern>"):
// a match pattern, or a list of pattern tokens that is made into one.
//
// A match pattern is an object that is a ComVantorel_FerloStringMatching
// (the match pattern class of the tokens implements it). Making a pattern
// from a list of pattern tokens needs the pattern class itself, which the
// tokens do not provide yet: such a list raises
// "FerloRuleEvaluationException" saying so, and so does anything else that
// is not a pattern.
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
