#pragma once

#include "model/files/StringMatching.h"
#include "model/rules/MatchedRule.h"
#include "model/tokens/ConditionPattern.h"
#include "model/tokens/ConditionToken.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

// A custom match token as conditions see it (the token classes implement
// the same interface): it captures a value and a range of text.
class FakeToken final : public platform::Object, public ComVantorel_FerloConditionToken {
public:
    explicit FakeToken(QString name, quint64 customType = 1) : name_(std::move(name)), customType_(customType) {}

    QString className() const override { return QStringLiteral("FakeToken"); }
    QString description() const override { return name_; }

    QString name() const override { return name_; }
    platform::Value objectValue() const override { return value_; }
    void setObjectValue(const platform::Value& value) override { value_ = value; }
    void resetMatchState() override
    {
        value_ = platform::Value();
        range_.reset();
        ++resets;
    }
    bool isCustomMatchToken() const override { return customType_ != 0; }
    bool isCaptureToken() const override { return isCapture; }
    bool isReferencingToken() const override { return referencing; }
    quint64 customTokenType() const override { return customType_; }
    std::shared_ptr<ComVantorel_FerloConditionToken> rootToken() const override
    {
        if (root)
            return root;
        return std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(
            std::const_pointer_cast<platform::Object>(shared_from_this()));
    }
    std::optional<std::pair<qint64, qint64>> capturedRange() const override { return range_; }
    platform::ObjectPtr tokenForPredicates() override { return shared_from_this(); }

    void capture(const platform::Value& value, std::optional<std::pair<qint64, qint64>> range)
    {
        value_ = value;
        range_ = range;
    }

    bool isCapture = false;
    bool referencing = false;
    std::shared_ptr<FakeToken> root;
    int resets = 0;

private:
    QString name_;
    quint64 customType_;
    platform::Value value_;
    std::optional<std::pair<qint64, qint64>> range_;
};

// A rule as a match record sees it.
class FakeRule final : public platform::Object, public ComVantorel_FerloMatchedRule {
public:
    QString className() const override { return QStringLiteral("FakeRule"); }
    QString name() const override { return QStringLiteral("Sort invoices"); }
    QList<platform::ObjectPtr> customAttributeTokens() const override { return tokens; }

    QList<platform::ObjectPtr> tokens;
};

// A match pattern as conditions see it (its elements and its last match)
// and as the text operators use it: it matches a text that contains its
// needle, ignoring case, and remembers where.
class FakePattern final : public platform::Object,
                          public ComVantorel_FerloConditionPattern,
                          public ComVantorel_FerloStringMatching {
public:
    FakePattern(platform::Array elements, QString needle = QString())
        : elements_(std::move(elements)), needle_(std::move(needle))
    {
    }
    QString className() const override { return QStringLiteral("FakePattern"); }
    QString description() const override { return QStringLiteral("pattern"); }
    platform::Array patternArray() const override { return elements_; }
    std::optional<std::pair<qint64, qint64>> matchedRange() const override { return range_; }
    bool matchesString(const QString& string, bool) const override
    {
        const qsizetype at = needle_.isEmpty() ? -1 : string.indexOf(needle_, 0, Qt::CaseInsensitive);
        range_ = at < 0 ? std::nullopt : std::optional<std::pair<qint64, qint64>>({at, needle_.size()});
        return at >= 0;
    }

private:
    platform::Array elements_;
    QString needle_;
    mutable std::optional<std::pair<qint64, qint64>> range_;
};

#include "model/rules/PredicateDelegate.h"
#include "model/rules/RuleMatchRecord.h"

#include <QList>

// Collects the records a condition tree reports.
class RecordingDelegate final : public ComVantorel_FerloPredicateDelegate {
public:
    void predicateEvaluated(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record) override
    {
        records.append(record);
    }
    QList<std::shared_ptr<ComVantorel_FerloRuleMatchRecord>> records;
};
