#pragma once

#include "model/rules/Operator.h"
#include "platform/core/Value.h"
#include "platform/predicates/Expression.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The rule vocabulary that the rule editor offers, read from the bundle's
// "FilingRulesConfig.plist": the condition attributes in menu order
// ("Criteria"), the operator keys each attribute type class allows
// ("Attribute Types"), what each operator is and what value it takes
// ("Operators"), and the action kinds in menu order with separator rows
// ("Actions"). Only the pane reads it; the worker evaluates stored
// conditions and never needs it.
//
// A position that is not there is std::nullopt, never a sentinel index, and
// a lookup of a key the vocabulary lacks answers an empty optional: a
// missing or unreadable file gives an empty vocabulary that answers every
// question that way.
//
// Attribute key paths and operator keys live in two tables, so that an
// operator key spelled like an attribute cannot replace the attribute's
// expression (or the other way round).
class ComVantorel_FerloRuleSchema {
public:
    static inline const QString criteriaKey = QStringLiteral("Criteria");
    static inline const QString attributeTypesKey = QStringLiteral("Attribute Types");
    static inline const QString operatorsKey = QStringLiteral("Operators");
    static inline const QString actionsKey = QStringLiteral("Actions");
    // The "Attribute" of the "Any File" entry and the "Action" of a menu separator.
    static inline const QString separatorName = QStringLiteral("-separator-");
    static constexpr qint64 maxFileSize = qint64(4) << 20;

    using OperatorPtr = std::shared_ptr<const ComVantorel_FerloOperator>;

    // What an operator of a type class takes as its value.
    struct ValueDescription {
        QString valueType;
        platform::Value displayValues;
        platform::Value valueTemplate;
    };

    // The shared vocabulary, read on first use from ferloBundle's
    // "FilingRulesConfig.plist" and kept for the life of the process.
    static const ComVantorel_FerloRuleSchema& schema();

    // An empty vocabulary.
    ComVantorel_FerloRuleSchema() = default;
    // The vocabulary of the property list at `path`; empty (with a log line)
    // when the file is missing, unreadable or not a dictionary.
    explicit ComVantorel_FerloRuleSchema(const QString& path);
    // The vocabulary of an already read root dictionary; parts of the wrong
    // kind are left empty.
    explicit ComVantorel_FerloRuleSchema(const platform::Dictionary& root);

    // ---------------------------------------------------------------- attributes
    qsizetype attributeCount() const { return criteria_.count(); }
    // Entry fields at `index` (0 <= index < attributeCount()); "" when absent.
    QString attributeAtIndex(qsizetype index) const;
    QString attributeDisplayNameAtIndex(qsizetype index) const;
    QString attributeTypeClassAtIndex(qsizetype index) const;
    platform::Dictionary attributeDictionaryAtIndex(qsizetype index) const;
    // The first entry whose "Attribute" is `keyPath`.
    std::optional<qsizetype> indexOfAttribute(const QString& keyPath) const;
    std::optional<platform::Dictionary> attributeDictionaryForAttribute(const QString& keyPath) const;
    // The key-path expression the vocabulary made for an attribute; null for
    // a key path it does not list.
    platform::ExpressionPtr expressionForAttribute(const QString& keyPath) const;
    // The attribute whose expression equals `expression`.
    std::optional<qsizetype> indexOfAttributeForPredicateEntity(const platform::Expression& expression) const;

    // ---------------------------------------------------------------- operators
    // The operator keys of a type class in menu order; nullopt when the
    // vocabulary has no such type.
    std::optional<QStringList> operatorKeysForAttributeType(const QString& typeClass) const;
    std::optional<QStringList> operatorKeysForAttribute(const QString& keyPath) const;
    qsizetype operatorCountForAttribute(const QString& keyPath) const;
    std::optional<QString> operatorNameForAttribute(const QString& keyPath, qsizetype index) const;
    OperatorPtr operatorForAttribute(const QString& keyPath, qsizetype index) const;
    std::optional<QString> operatorDisplayNameForAttribute(const QString& keyPath, qsizetype index) const;
    std::optional<QString> operatorDisplayNameForKey(const QString& key) const;
    // The operator built for `key`, the same object on every call; null for
    // a key the vocabulary lacks.
    OperatorPtr operatorForKey(const QString& key) const;
    std::optional<platform::Dictionary> valueDictForOperatorKey(const QString& key) const;
    // The position, among the type's operator keys, of the first whose
    // operator equals `op` (operators compare as values).
    std::optional<qsizetype> indexOfOperator(const ComVantorel_FerloOperator& op, const QString& typeClass) const;
    std::optional<qsizetype> indexOfOperatorForAttribute(const ComVantorel_FerloOperator& op,
                                                         const QString& keyPath) const;
    // The value type, display values and template of `op` for a type class;
    // nullopt when the type does not offer the operator.
    std::optional<ValueDescription> valueDescriptionForAttributeType(const QString& typeClass,
                                                                     const ComVantorel_FerloOperator& op) const;
    std::optional<ValueDescription> valueDescriptionForAttribute(const QString& keyPath,
                                                                 const ComVantorel_FerloOperator& op) const;
    // Every type class the vocabulary names, sorted.
    QStringList attributeTypeClasses() const;

    // ---------------------------------------------------------------- actions
    // Entries including separator rows.
    qsizetype actionCount() const { return actions_.count(); }
    qsizetype realActionCount() const;
    platform::Dictionary actionDictionaryAtIndex(qsizetype index) const;
    std::optional<qsizetype> indexOfAction(const QString& name) const;
    std::optional<platform::Dictionary> actionDictionaryForName(const QString& name) const;

private:
    void buildPredicateEntities();

    platform::Dictionary operators_;
    platform::Array criteria_;
    platform::Array actions_;
    platform::Dictionary attributeTypes_;
    QHash<QString, platform::ExpressionPtr> attributeExpressions_;
    QHash<QString, OperatorPtr> operatorObjects_;
};
