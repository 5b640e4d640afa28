/*
 * Gathers what evaluating one rule against one file gave: fields that matched or failed, custom
 * token values, an error and the matched ranges. Fields come in one by one, while
 * recordTokenValues reads the values of the rule's tokens through ComVantorel_FerloConditionTokens
 * into a table that valueForToken answers from later. addRecord folds another record into this
 * one, and copyRecord takes a snapshot. The rule is held weakly, so each use locks it first and
 * copes with a rule that is gone.
 */
#include "model/rules/RuleMatchRecord.h"

#include "model/files/FileData.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/MatchedRule.h"

#include <QStringList>

#include <algorithm>

namespace {

// Null values and repeats are dropped, and the rest keep the order in which they first came. The
// matched and failed lists are not checked against each other, so a field can stand in both.
void addUnique(QList<platform::Value>& set, const platform::Value& value)
{
    if (!value.isNull() && !set.contains(value))
        set.append(value);
}

QString describeValues(const QList<platform::Value>& values)
{
    QStringList texts;
    for (const platform::Value& value : values)
        texts.append(value.isString() ? value.toString() : value.description());
    return QStringLiteral("{(") + texts.join(QStringLiteral(", ")) + QStringLiteral(")}");
}

QString describeRanges(const QList<ComVantorel_FerloRuleMatchRecord::Range>& ranges)
{
    QStringList texts;
    for (const auto& range : ranges)
        texts.append(QStringLiteral("{%1, %2}").arg(range.location).arg(range.length));
    return QStringLiteral("(") + texts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace

ComVantorel_FerloRuleMatchRecord::ComVantorel_FerloRuleMatchRecord(const std::shared_ptr<platform::Object>& rule,
                                                                   std::shared_ptr<ComVantorel_FerloFileData> file)
    : rule_(rule), matchedFile_(std::move(file))
{
}

void ComVantorel_FerloRuleMatchRecord::addMatchedField(const platform::Value& field) { addUnique(matchedFields_, field); }

void ComVantorel_FerloRuleMatchRecord::addFailedField(const platform::Value& field) { addUnique(failedFields_, field); }

// Tokens are compared by pointer, not by content. A null answer means no value was recorded, since
// recordValuesForTokens stores no nulls.
platform::Value ComVantorel_FerloRuleMatchRecord::valueForToken(const platform::ObjectPtr& token) const
{
    if (customTokenTable_)
        for (const auto& [key, value] : *customTokenTable_)
            if (key == token)
                return value;
    return {};
}

// The match and evaluated flags are left alone; a caller that merges records has to settle them
// itself.
void ComVantorel_FerloRuleMatchRecord::addRecord(const ComVantorel_FerloRuleMatchRecord& other)
{
    for (const platform::Value& field : other.matchedFields_)
        addMatchedField(field);
    for (const platform::Value& field : other.failedFields_)
        addFailedField(field);
    // The first error wins, unlike token values, where the incoming one does.
    if (!errorString_)
        errorString_ = other.errorString_;
    // An empty incoming table creates none here, so debugDescription goes on printing "(null)"
    // rather than "{}".
    if (other.customTokenTable_ && !other.customTokenTable_->empty()) {
        if (!customTokenTable_)
            customTokenTable_.emplace().reserve(other.customTokenTable_->size());
        // With A=1 here, incoming A=2 and B=3 give A=2, B=3; A keeps its place.
        for (const auto& incoming : *other.customTokenTable_) {
            auto it = std::find_if(customTokenTable_->begin(), customTokenTable_->end(),
                                   [&](const auto& entry) { return entry.first == incoming.first; });
            if (it != customTokenTable_->end())
                it->second = incoming.second;
            else
                customTokenTable_->emplace_back(incoming.first, incoming.second);
        }
    }
    // Ranges are not checked for repeats: merging the same record twice doubles them, though
    // fields and tokens stay the same.
    primaryMatchedRanges_.append(other.primaryMatchedRanges_);
    secondaryMatchedRanges_.append(other.secondaryMatchedRanges_);
}

void ComVantorel_FerloRuleMatchRecord::recordTokenValues()
{
    const auto rule = std::dynamic_pointer_cast<ComVantorel_FerloMatchedRule>(rule_.lock());
    if (rule)
        recordValuesForTokens(rule->customAttributeTokens());
}

void ComVantorel_FerloRuleMatchRecord::recordValuesForTokens(const QList<platform::ObjectPtr>& tokens)
{
    // Returns before the table is replaced, so values recorded earlier survive an empty list.
    if (tokens.isEmpty())
        return;
    // Built aside and swapped in at the end: a later call replaces all token values, whereas its
    // ranges add to those already recorded.
    TokenTable table;
    table.reserve(size_t(tokens.size()));
    for (const platform::ObjectPtr& token : tokens) {
        const platform::Value value = ComVantorel_FerloConditionTokens::objectValue(token);
        if (!value.isNull()) {
            auto it = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == token; });
            if (it != table.end())
                it->second = value;
            else
                table.emplace_back(token, value);
        }
        // Looked up even for a token without a value. Empty captures are left out: (5, 3) is
        // appended, (5, 0) is not.
        const auto range = ComVantorel_FerloConditionTokens::capturedRange(token);
        if (range && range->second != 0)
            secondaryMatchedRanges_.append(Range{range->first, range->second});
    }
    // When no token had a value this stores an empty table, which is distinct from having none.
    customTokenTable_ = std::move(table);
}

QString ComVantorel_FerloRuleMatchRecord::debugDescription() const
{
    const auto rule = std::dynamic_pointer_cast<ComVantorel_FerloMatchedRule>(rule_.lock());
    QStringList tokens;
    if (customTokenTable_)
        for (const auto& [token, value] : *customTokenTable_)
            tokens.append((token ? token->description() : QStringLiteral("(null)")) + QStringLiteral(" = ")
                          + (value.isString() ? value.toString() : value.description()));
    QString text;
    text += QStringLiteral("Rule: %1\n").arg(rule ? rule->name() : QStringLiteral("(null)"));
    text += QStringLiteral("Matched file: %1\n").arg(matchedFile_ ? matchedFile_->path() : QStringLiteral("(null)"));
    text += QStringLiteral("Matches: %1 Was Evalulated: %2\n").arg(doesMatch_ ? 1 : 0).arg(wasEvaluated_ ? 1 : 0);
    text += QStringLiteral("Matched Fields: %1\n").arg(describeValues(matchedFields_));
    text += QStringLiteral("Failed Fields: %1\n").arg(describeValues(failedFields_));
    text += QStringLiteral("Custom Tokens: %1\n")
                .arg(customTokenTable_ ? QStringLiteral("{") + tokens.join(QStringLiteral("; ")) + QStringLiteral("}")
                                       : QStringLiteral("(null)"));
    text += QStringLiteral("Error: %1\n").arg(errorString_.value_or(QStringLiteral("(null)")));
    text += QStringLiteral("Primary matched ranges: %1\n").arg(describeRanges(primaryMatchedRanges_));
    text += QStringLiteral("Secondary matched ranges: %1\n").arg(describeRanges(secondaryMatchedRanges_));
    return text;
}

std::shared_ptr<ComVantorel_FerloRuleMatchRecord> ComVantorel_FerloRuleMatchRecord::copyRecord() const
{
    // Every member is a value or a shared reference to an immutable object
    // (rule, file, tokens), so a member-wise copy is the snapshot.
    return std::make_shared<ComVantorel_FerloRuleMatchRecord>(*this);
}

platform::ObjectPtr ComVantorel_FerloRuleMatchRecord::copy() const { return copyRecord(); }
