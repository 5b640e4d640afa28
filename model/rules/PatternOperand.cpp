#include "model/rules/PatternOperand.h"

#include "model/files/FileData.h"
#include "model/tokens/Pattern.h"
#include "platform/core/FerloException.h"

std::shared_ptr<const ComVantorel_FerloStringMatching>
ComVantorel_FerloPatternOperand::patternOf(const platform::Value& operand, const QString& selector, qint64 occurrence)
{
    // A pattern object carries its own options; the occurrence only goes
    // into a pattern made here from tokens.
    if (auto pattern = operand.as<ComVantorel_FerloStringMatching>())
        return pattern;
    const QString& name = ComVantorel_FerloFileData::ruleEvaluationException;
    if (operand.isArray()) {
        auto pattern = ComVantorel_FerloPattern::patternWithArray(operand.toArray());
        if (occurrence != 0)
            pattern->options().setValue(ComVantorel_FerloPattern::matchOccurrenceOption, occurrence);
        return pattern;
    }
    throw platform::FerloException(
        name, QStringLiteral("%1 needs a match pattern, not %2.").arg(selector, operand.description()));
}
