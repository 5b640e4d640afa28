#pragma once

#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/CriteriaValueState.h"
#include "pane/editor/rows/ValueType.h"

#include "model/rules/RuleSchema.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ComVantorel_FerloPredicateProxyToken;

// The row of one condition: an attribute of the vocabulary (or "Any File",
// the always-true condition), of the metadata catalogue ("ferlospot:" or
// "ferlobuiltin:" and the attribute's name) or a custom match token an
// earlier row captures, one of the operator keys of the attribute's type
// class, and the value area's state for that operator's value type.
//
// A custom token stands on the condition's left side as its predicate proxy
// token (tokenForPredicates), so the condition compares the value the token
// captured for the file; its type class is "string" for a text token and
// "date" for a date token.
//
// The row remembers, per type class, the operator key last chosen, so that
// going to an attribute of another type and back restores the operator.
// A row without an operator (a type class the vocabulary gives fewer than
// two operator keys, scripts aside) is invalid and builds no condition.
class ComVantorel_FerloSimpleCriteriaController final : public ComVantorel_FerloCriteriaController {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloSimpleCriteriaController)

public:
    struct OperatorItem {
        QString key;
        QString displayName;
    };
    // The script value types the value state cannot hold (AppleScript),
    // and pendingEditorValueTypes, have no editor in the row: conditions
    // holding them open as preserved rows.
    static inline const QStringList pendingEditorValueTypes = {};
    static bool hasEditor(const QString& valueType);

    // A new row: the vocabulary's first attribute, its first operator and
    // an empty value.
    explicit ComVantorel_FerloSimpleCriteriaController(const ComVantorel_FerloRuleSchema& schema);

    // The row for a stored comparison, NOT over a comparison or the
    // always-true condition; null (with *reason) when the vocabulary cannot
    // show it or the row would not build it again unchanged.
    static Ptr makeForStoredCriteria(const platform::PredicatePtr& stored, const ComVantorel_FerloRuleSchema& schema,
                                     QString* reason);

    // The vocabulary the row offers its attributes and operators from.
    const ComVantorel_FerloRuleSchema& schema() const { return schema_; }
    bool isAnyFile() const { return anyFile_; }
    // The attribute's key path; empty for "Any File" and for a custom token.
    const QString& attributeKey() const { return attributeKey_; }
    // The custom match token (a definition, the root of its token chain)
    // the row tests; null unless the attribute is a custom token.
    platform::ObjectPtr attributeToken() const;
    // The attribute as a summary names it: its key, or a custom token's
    // display value.
    QString attributeName() const;
    QString typeClass() const;
    // The type class of an attribute key: the vocabulary's for its own
    // attributes; for a catalogue attribute its value type's ("string",
    // "words" for a list of strings, "number", "date", "date list",
    // "boolean"); empty for a key neither knows.
    static QString typeClassForAttribute(const ComVantorel_FerloRuleSchema& schema, const QString& key);
    // The type class of a custom match token or of its predicate proxy
    // token: "date" for a date token, "string" for a text one; empty, after
    // a log line, for any other token.
    static QString typeClassForToken(const platform::ObjectPtr& token);
    // Whether `key` names an attribute of the metadata catalogue.
    static bool isCatalogueAttribute(const QString& key);
    void selectAnyFile();
    // False, changing nothing, for a key neither the vocabulary nor the
    // catalogue knows.
    bool selectAttribute(const QString& keyPath);
    // Tests the value `token` captured (its root token stands in the row);
    // false, changing nothing, for anything but a custom match token of a
    // known type. A stored condition's token chosen again keeps the
    // condition's own proxy, so that an unchanged rule is written as read.
    bool selectAttributeToken(const platform::ObjectPtr& token);
    // What a new row shows: the vocabulary's first attribute with its
    // operator and an empty value. The operators chosen per type stay
    // remembered.
    void startOver();

    // The operator pop-up: one item per operator key of the type class, in
    // vocabulary order; empty when the type has fewer than two keys.
    QList<OperatorItem> operatorItems() const;
    const std::optional<QString>& operatorKey() const { return operatorKey_; }
    // False, changing nothing, for a key not among operatorItems().
    bool selectOperatorKey(const QString& key);

    // The operator's value type; empty for "Any File"; without an operator
    // the type class, as the value area then shows.
    QString valueType() const;
    ComVantorel_FerloCriteriaValueState::Context valueContext() const;
    ComVantorel_FerloCriteriaValueState& valueState() { return value_; }
    const ComVantorel_FerloCriteriaValueState& valueState() const { return value_; }

    platform::PredicatePtr criteria() const override;
    bool isValid() const override;

private:
    ComVantorel_FerloSimpleCriteriaController(const ComVantorel_FerloRuleSchema& schema, platform::PredicatePtr stored);

    QString valueTypeOfKey(const QString& operatorKey) const;
    platform::Value attributeValue() const;
    QStringList operatorKeys() const;
    // Whether the operator keys come from the type class alone (catalogue
    // attributes and custom tokens) rather than from the vocabulary's entry.
    bool typedByClass() const;
    void selectOperatorFor(const QStringList& keys);
    void selectFirstAttribute();
    bool showStored(const platform::PredicatePtr& stored, QString* reason);
    bool selectStoredOperator(const platform::Predicate& stored, QString* reason);

    const ComVantorel_FerloRuleSchema& schema_;
    bool anyFile_ = false;
    QString attributeKey_;
    // The token the condition reads: the root token of a chosen item, or
    // the token a stored condition's proxy refers to (storedProxy_).
    platform::ObjectPtr attributeToken_;
    std::shared_ptr<ComVantorel_FerloPredicateProxyToken> storedProxy_;
    std::optional<QString> operatorKey_;
    QHash<QString, QString> selectionCache_;
    ComVantorel_FerloCriteriaValueState value_;
};
