#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ComVantorel_FerloFileData;
class ComVantorel_FerloMatchedRule;

// Explains one evaluation of a rule, or of one condition, on one file:
// whether it matched and was evaluated at all, which attributes matched and
// which failed, which text ranges the conditions' patterns matched and the
// custom tokens captured, the values the custom tokens captured, and the
// error text when the evaluation failed. The rule preview and the condition
// rows of the editor receive records through the predicate delegate and
// show them; the worker never needs one. Records are built during one
// evaluation, used by one thread at a time and never stored.
//
// Who fills a record: the rule (flags and its custom tokens' values after
// the evaluation), a comparison (its attribute among the matched or failed
// fields; with a delegate a record of its own with the flags, tokens, the
// pattern's range and the error, merged into the one it was given), a
// compound (records of its parts merged), a plain predicate with a delegate
// (flags only).
class ComVantorel_FerloRuleMatchRecord final : public platform::Object {
public:
    // A (location, length) range of text.
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
        bool operator==(const Range&) const = default;
    };
    // Token -> captured value; tokens are told apart by identity.
    using TokenTable = std::vector<std::pair<platform::ObjectPtr, platform::Value>>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRuleMatchRecord"); }

    // A record of `rule` (none for a single condition) on `file`: empty
    // field sets and range lists, both flags false, no token table and no
    // error text. The rule is held weakly and must derive from
    // platform::Object and ComVantorel_FerloMatchedRule.
    ComVantorel_FerloRuleMatchRecord(const std::shared_ptr<platform::Object>& rule,
                                     std::shared_ptr<ComVantorel_FerloFileData> file);
    ComVantorel_FerloRuleMatchRecord() : ComVantorel_FerloRuleMatchRecord(nullptr, nullptr) {}

    std::shared_ptr<platform::Object> rule() const { return rule_.lock(); }
    const std::shared_ptr<ComVantorel_FerloFileData>& matchedFile() const { return matchedFile_; }

    bool doesMatch() const { return doesMatch_; }
    void setMatch(bool match) { doesMatch_ = match; }
    bool wasEvaluated() const { return wasEvaluated_; }
    void setEvaluated(bool evaluated) { wasEvaluated_ = evaluated; }

    // Attribute keys (strings, or the source token of a predicate proxy
    // token) and key-path values of the conditions that matched / failed.
    // Sets: a value is held once (by equality), in the order first added.
    const QList<platform::Value>& matchedFields() const { return matchedFields_; }
    const QList<platform::Value>& failedFields() const { return failedFields_; }
    void addMatchedField(const platform::Value& field);
    void addFailedField(const platform::Value& field);

    // Ranges that the conditions' patterns matched (primary) and that
    // custom tokens captured (secondary).
    const QList<Range>& primaryMatchedRanges() const { return primaryMatchedRanges_; }
    const QList<Range>& secondaryMatchedRanges() const { return secondaryMatchedRanges_; }
    void addPrimaryMatchedRange(Range range) { primaryMatchedRanges_.append(range); }
    void addSecondaryMatchedRange(Range range) { secondaryMatchedRanges_.append(range); }

    // Values captured by custom tokens; none until values are recorded.
    const std::optional<TokenTable>& customTokenTable() const { return customTokenTable_; }
    // The value recorded for `token` (by identity); null when none.
    platform::Value valueForToken(const platform::ObjectPtr& token) const;

    // Why the evaluation failed; none when it did not.
    const std::optional<QString>& errorString() const { return errorString_; }
    void setErrorString(std::optional<QString> error) { errorString_ = std::move(error); }

    // Merges a part's record into this one: its matched and failed fields,
    // its token values (a token already present takes the part's value),
    // its primary and secondary ranges appended to this record's, and its
    // error text when this record has none yet: the
    // first error of a tree is the one the preview shows, so a later part
    // that evaluated cleanly never hides it.
    void addRecord(const ComVantorel_FerloRuleMatchRecord& other);

    // recordValuesForTokens with the tokens of the rule's custom-token table.
    void recordTokenValues();
    // Records the tokens' captured values and ranges: an empty list changes
    // nothing; otherwise the table is replaced by one holding, in list order,
    // every token that has a value, and every captured range that is not
    // empty is appended to the secondary ranges.
    void recordValuesForTokens(const QList<platform::ObjectPtr>& tokens);

    // "Rule: ...\nMatched file: ...\nMatches: 1 Was Evalulated: 1\n..." in
    // the order rule, file, flags, matched fields, failed fields, tokens,
    // error, primary ranges, secondary ranges.
    QString debugDescription() const;

    QString className() const override { return archivedClassName(); }
    // A new record with the same rule, file, flags and error text and copies
    // of the field sets, range lists and token table as they are now.
    platform::ObjectPtr copy() const override;
    std::shared_ptr<ComVantorel_FerloRuleMatchRecord> copyRecord() const;

private:
    std::weak_ptr<platform::Object> rule_;
    std::shared_ptr<ComVantorel_FerloFileData> matchedFile_;
    bool doesMatch_ = false;
    bool wasEvaluated_ = false;
    QList<platform::Value> matchedFields_;
    QList<Range> primaryMatchedRanges_;
    QList<Range> secondaryMatchedRanges_;
    QList<platform::Value> failedFields_;
    std::optional<TokenTable> customTokenTable_;
    std::optional<QString> errorString_;
};
