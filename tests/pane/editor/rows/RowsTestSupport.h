#pragma once

// Shared pieces of the condition row tests: the shipped vocabulary, a small
// vocabulary for value types the shipped one lacks, and makers of stored
// conditions as the rule model builds them.

#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/RuleSchema.h"
#include "model/tokens/MatchToken.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/predicates/Expression.h"
#include "tests/pane/editor/recurrence/TestRecurrence.h"

#include <gtest/gtest.h>

namespace rowstest {

using platform::Array;
using platform::Dictionary;
using platform::PredicatePtr;
using platform::Value;
using Schema = ComVantorel_FerloRuleSchema;
using Group = ComVantorel_FerloCompoundPredicate;

inline const Schema& shippedSchema()
{
    static const Schema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    return schema;
}

inline Dictionary operatorEntry(qint64 type, const QString& valueType, bool negate = false,
                                const Value& valueTemplate = Value(), const Value& displayValues = Value())
{
    Dictionary entry{{QStringLiteral("Operator Type"), type},
                     {QStringLiteral("Display Name"), valueType},
                     {QStringLiteral("Value Type"), valueType},
                     {QStringLiteral("Operator Negate"), negate},
                     {QStringLiteral("Operator Modifier"), 0}};
    if (!valueTemplate.isNull())
        entry.setValue(QStringLiteral("Value Template"), valueTemplate);
    if (!displayValues.isNull())
        entry.setValue(QStringLiteral("Display Values"), displayValues);
    return entry;
}

inline Dictionary attributeEntry(const QString& keyPath, const QString& typeClass)
{
    return Dictionary{{QStringLiteral("Attribute"), keyPath},
                      {QStringLiteral("Display Name"), keyPath},
                      {QStringLiteral("Type Class"), typeClass}};
}

// Text through templates ("around": "*${VALUE}*", "suffix": "${VALUE}.bak",
// "twice": "${VALUE}-${VALUE}"), a type with a single non-script operator
// ("boolean", whose controls show without an operator), a list type ("listed"), and a value type no row knows ("odd").
inline const Schema& smallSchema()
{
    static const Schema schema{Dictionary{
        {Schema::criteriaKey,
         Array{Dictionary{{QStringLiteral("Attribute"), Schema::separatorName}}, attributeEntry("label", "templated"),
               attributeEntry("flag", "boolean"), attributeEntry("colour", "listed"), attributeEntry("odd", "odd")}},
        {Schema::attributeTypesKey,
         Dictionary{{"templated", Array{"around", "suffix", "twice"}},
                    {"boolean", Array{"lonely is"}},
                    {"listed", Array{"listed is", "listed is not"}},
                    {"odd", Array{"odd is", "odd is not"}}}},
        {Schema::operatorsKey,
         Dictionary{{"around", operatorEntry(4, "string", false, "*${VALUE}*")},
                    {"suffix", operatorEntry(9, "string", false, "${VALUE}.bak")},
                    {"twice", operatorEntry(8, "string", false, "${VALUE}-${VALUE}")},
                    {"lonely is", operatorEntry(4, "boolean")},
                    {"listed is", operatorEntry(4, "array", false, Array{"red", "blue"}, Array{"Red", "Blue"})},
                    {"listed is not", operatorEntry(4, "array", true, Array{"red", "blue"}, Array{"Red", "Blue"})},
                    {"odd is", operatorEntry(4, "mystery")},
                    {"odd is not", operatorEntry(4, "mystery", true)}}},
    }};
    return schema;
}

// A condition as a row of `schema` builds it: attribute, operator key, value.
inline PredicatePtr leaf(const QString& attribute, const QString& operatorKey, const Value& value,
                         const Schema& schema = shippedSchema())
{
    const Schema::OperatorPtr op = schema.operatorForKey(operatorKey);
    EXPECT_TRUE(op) << operatorKey.toStdString();
    return op ? ferloPredicateWithAttribute(Value(attribute), *op, value) : nullptr;
}

// A custom token `name` of `type` (text or date) capturing a word, as a
// match pattern defines it.
inline std::shared_ptr<ComVantorel_FerloMatchToken> customToken(const QString& name, quint64 type)
{
    using Token = ComVantorel_FerloMatchToken;
    auto token = Token::initCustomTokenWithName(name, type);
    token->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    return token;
}

inline Value keyPath(const QString& path) { return Value(platform::Expression::expressionForKeyPath(path)); }

using recurrencetest::recurrence;

inline PredicatePtr all(std::vector<PredicatePtr> parts, quint64 target = Group::file)
{
    return Group::make(Group::And, target, std::move(parts));
}
inline PredicatePtr any(std::vector<PredicatePtr> parts, quint64 target = Group::file)
{
    return Group::make(Group::Or, target, std::move(parts));
}
inline PredicatePtr none(std::vector<PredicatePtr> parts, quint64 target = Group::file)
{
    return platform::CompoundPredicate::notPredicateWithSubpredicate(any(std::move(parts), target));
}

inline QByteArray archive(const PredicatePtr& predicate)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(predicate), &error);
    EXPECT_FALSE(data.isEmpty()) << error.description.toStdString();
    return data;
}

class RowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }
};

} // namespace rowstest
