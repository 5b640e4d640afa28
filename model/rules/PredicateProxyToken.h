#pragma once

#include "model/files/DateComparand.h"
#include "model/rules/ProxiedValue.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/predicates/Comparable.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class ComVantorel_FerloConditionToken;
class ComVantorel_FerloFileData;

// Stands for a custom token on the left side of a condition, so that a rule
// can test a value it captured earlier from a file's name or contents ("the
// captured date lies in the last 3 days"). The comparison binds the token to
// the file it evaluates (setFileData) for the time of one evaluation; every
// operator sent to the token answers for the custom token's current value.
//
// The token refers to the custom match token (its source token, held
// weakly) whose captured value it stands for; a custom match token makes
// one for itself when it is put into a condition (tokenForPredicates).
//
// - type: 1 (a date) for a date custom token (custom token type 2), else 0.
// - identifier: "ferloattribute:" followed by the custom token's identifier;
//   the did-change test keeps the value's history under it.
// - value: the captured text as a string wrapper, a captured date as a date
//   wrapper (neither carries a file or key, so the rank test never holds
//   through a proxy token); any other value as it came, after a log line;
//   nothing captured: the empty string, or the null date for a date token.
//
// The custom operators (is empty, contains, matches, is in the last, did
// change, ...) reach the value through ComVantorel_FerloProxiedValue and do
// their own type checks. Ordering (compare, and the predicates' <, >, ...)
// works only on a date: any other value raises "FerloRuleEvaluationException"
// with "Unrecognized object sent to predicate proxy's -compare method: <value>".
// Text equality under the conditions' case and diacritic options compares
// the captured string (plainValue).
//
// Text (description, which enters predicate formats and signatures):
// "{<name>}", with ":sc0" before the brace for a text custom token.
//
// Archived as "ComVantorel_FerloPredicateProxyToken", a kind of
// "ComVantorel_FerloFormatToken", with the format token's keys ("name",
// "alternateFormatIndex", "case", "listSelection", "integerDigits", and the
// source token as a conditional reference under "sourceToken").
//
// Binding and reading are for one thread at a time; the binding is guarded
// so another thread never reads a half-written reference.
class ComVantorel_FerloPredicateProxyToken final : public platform::Object,
                                                   public ComVantorel_FerloProxiedValue,
                                                   public ComVantorel_FerloDateComparand,
                                                   public platform::Comparable {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloPredicateProxyToken"); }
    static QString formatTokenClassName() { return QStringLiteral("ComVantorel_FerloFormatToken"); }
    static inline const QString identifierPrefix = QStringLiteral("ferloattribute:");
    static inline const QString ruleEvaluationException = QStringLiteral("FerloRuleEvaluationException");

    // Registers the class with platform::ClassRegistry; calling it again changes nothing.
    static void registerClasses();

    // initWithName:andDisplayValue: (a null display value for none).
    static std::shared_ptr<ComVantorel_FerloPredicateProxyToken> initWithName(const QString& name,
                                                                             const QString& displayValue = QString());
    // For decoding and copies.
    ComVantorel_FerloPredicateProxyToken() = default;

    // The source token's name when one is set, else the own name.
    QString name() const;
    // The source token's display value, else the own one, else the name.
    QString displayValue() const;
    std::shared_ptr<ComVantorel_FerloConditionToken> sourceToken() const;
    // The source token as an object (what match records list); none when gone.
    platform::ObjectPtr sourceObject() const;
    void setSourceToken(const std::shared_ptr<ComVantorel_FerloConditionToken>& token);

    int type() const;
    QString identifier() const;
    platform::Value value() const;
    // The token itself: it already stands for its custom token.
    std::shared_ptr<ComVantorel_FerloPredicateProxyToken> tokenForPredicates();
    // It refers to a custom token rather than to a file attribute.
    bool isReferencingToken() const { return true; }

    // With another proxy token the order of the two display values; with
    // anything else -1.
    int compareForDisplay(const platform::Value& other) const;
    // The value's order against `other` when the value is a date (nothing
    // when the two have no order); any other value raises (see above).
    std::optional<int> compare(const platform::Value& other) const;

    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;
    void setFileData(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);

    // ComVantorel_FerloProxiedValue
    platform::Value ferloProxiedValue() override { return value(); }
    QString ferloValueChangeKey() const override { return identifier(); }
    std::shared_ptr<ComVantorel_FerloFileData> ferloBoundFileData() const override { return fileData(); }

    // ComVantorel_FerloDateComparand: where `date` lies against a date value;
    // nothing for any other value.
    std::optional<int> compareDate(platform::Date date) const override;

    // platform::Comparable
    std::optional<int> compareTo(const platform::Value& other) const override;
    platform::Value plainValue() const override;

    QString className() const override { return archivedClassName(); }
    // Another proxy token: equal names. Anything else: equal to the value.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    // A new token with the same name, display value and source token, not bound.
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString name_;
    QString displayValue_;
    std::weak_ptr<ComVantorel_FerloConditionToken> sourceToken_;
    mutable std::mutex bindingMutex_;
    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
};
