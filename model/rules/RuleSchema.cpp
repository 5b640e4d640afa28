/*
 * Loads a property list of rule vocabulary into four raw tables and answers lookups on them by
 * position, key path, operator key or operator value. schema() locates the file, the path
 * constructor reads it, and the dictionary constructor fills the tables and then derives key-path
 * expressions and operator objects from them. Attribute questions mostly run as a chain: key path
 * to entry, entry to type class, type class to operator keys, key to operator. The lookups are
 * const and change nothing, so after construction the derived tables stay in step with the raw
 * ones.
 */
#include "model/rules/RuleSchema.h"

#include "model/files/Common.h"
#include "model/rules/RuleSchemaEntry.h"
#include "pemmet/Logging.h"
#include "platform/core/PropertyListFile.h"
#include "platform/system/Bundle.h"

#include <algorithm>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using namespace ComVantorel_FerloRuleSchemaEntry;

namespace {

const QString vocabularyResource = QStringLiteral("FilingRulesConfig.plist");

// Folds an absent value and a value of another kind into the same null string, so the accessors
// built on it cannot tell the two apart.
QString stringOf(const Value& value)
{
    return value.isString() ? value.toString() : QString();
}

// Scans in order and answers the first match. Elements that are not dictionaries are skipped but
// still counted, so the result is a position in the raw array: for a string followed by two
// entries that both match, the answer is 1.
std::optional<qsizetype> indexOfEntry(const Array& entries, const QString& key, const QString& wanted)
{
    for (qsizetype i = 0; i < entries.count(); ++i) {
        const Value& entry = entries.at(i);
        if (entry.isDictionary()) {
            const Value& field = entry.toDictionary().value(key);
            if (field.isString() && field.toString() == wanted)
                return i;
        }
    }
    return std::nullopt;
}

} // namespace

const ComVantorel_FerloRuleSchema& ComVantorel_FerloRuleSchema::schema()
{
    // The lambda runs once, on the first call, and C++ makes other threads arriving meanwhile wait
    // for it. Its result is kept even when it is empty, so a failed load is not tried again until
    // the process restarts.
    static const ComVantorel_FerloRuleSchema shared = [] {
        const std::optional<platform::Bundle> bundle = ComVantorel_FerloCommon::ferloBundle();
        const QString path = bundle ? bundle->pathForResource(vocabularyResource) : QString();
        // An absent bundle and an absent resource both arrive here as an empty path and end in the
        // same log line and empty vocabulary.
        if (path.isEmpty()) {
            PemmetLog(QStringLiteral("The rule vocabulary %1 was not found in the bundle.").arg(vocabularyResource));
            return ComVantorel_FerloRuleSchema();
        }
        return ComVantorel_FerloRuleSchema(path);
    }();
    return shared;
}

// Delegates by assignment: the members start out empty, and only a root that is a dictionary
// replaces them with those of a fully built temporary. The early return therefore leaves an empty
// vocabulary rather than a half-filled one.
ComVantorel_FerloRuleSchema::ComVantorel_FerloRuleSchema(const QString& path)
{
    platform::Error error;
    const Value root = platform::PropertyListFile::read(path, maxFileSize, &error);
    if (!root.isDictionary()) {
        // A null root means that the read itself failed, so the reader's error text is logged. A
        // root of another kind, such as an array, was read without trouble and gets its own
        // wording.
        PemmetLog(QStringLiteral("Could not read the rule vocabulary %1: %2")
                      .arg(path, root.isNull() ? error.description : QStringLiteral("its root is not a dictionary")));
        return;
    }
    *this = ComVantorel_FerloRuleSchema(root.toDictionary());
}

// Each part is checked by itself, so an "Actions" part of the wrong kind costs the action menu but
// leaves attributes and operators usable.
ComVantorel_FerloRuleSchema::ComVantorel_FerloRuleSchema(const Dictionary& root)
{
    const Value& operators = root.value(operatorsKey);
    const Value& criteria = root.value(criteriaKey);
    const Value& actions = root.value(actionsKey);
    const Value& types = root.value(attributeTypesKey);
    if (operators.isDictionary())
        operators_ = operators.toDictionary();
    if (criteria.isArray())
        criteria_ = criteria.toArray();
    if (actions.isArray())
        actions_ = actions.toArray();
    if (types.isDictionary())
        attributeTypes_ = types.toDictionary();
    // This has to come last, because it derives its tables from criteria_ and operators_; run
    // earlier, it would find both empty.
    buildPredicateEntities();
}

// Fills the two derived tables. It only adds to them and never clears them, so it counts on being
// called once for a fresh object.
void ComVantorel_FerloRuleSchema::buildPredicateEntities()
{
    for (const Value& entry : criteria_) {
        if (!entry.isDictionary())
            continue;
        const Value& keyPath = ferloAttributeName(entry.toDictionary());
        // When a key path is listed twice the first entry supplies the expression, which agrees
        // with indexOfAttribute() also answering the first.
        if (keyPath.isString() && !attributeExpressions_.contains(keyPath.toString()))
            attributeExpressions_.insert(keyPath.toString(), platform::Expression::expressionForKeyPath(keyPath.toString()));
    }
    for (const auto& [key, value] : operators_) {
        // An operator whose value is not a dictionary is treated as an empty entry and still gets
        // an object. operatorForKey() then finds it although valueDictForOperatorKey() answers
        // nullopt.
        const Dictionary entry = value.isDictionary() ? value.toDictionary() : Dictionary();
        auto op = std::make_shared<ComVantorel_FerloOperator>();
        // Clamped before the cast to unsigned: a stored -1 becomes 0, where a bare cast would wrap
        // it to 18446744073709551615. The modifier below is handled the same way.
        op->setOperatorType(std::uint64_t(std::max<qint64>(0, entry.value(QStringLiteral("Operator Type")).toInteger())));
        const Value& selector = entry.value(QStringLiteral("Operator Selector"));
        // Without a string here the setter is not called, and the operator keeps the selector it
        // was constructed with.
        if (selector.isString())
            op->setOperatorSelector(selector.toString());
        op->setNegated(entry.value(QStringLiteral("Operator Negate")).toBool());
        op->setModifier(std::uint64_t(std::max<qint64>(0, entry.value(QStringLiteral("Operator Modifier")).toInteger())));
        op->setWildcarded(entry.value(QStringLiteral("Operator Wildcard")).toBool());
        // From here on the operator is reachable only through a pointer to const, since callers
        // share this one object and a change made by one would show up for the others.
        operatorObjects_.insert(key, std::move(op));
    }
}

// ---------------------------------------------------------------- attributes

QString ComVantorel_FerloRuleSchema::attributeAtIndex(qsizetype index) const
{
    const Dictionary entry = attributeDictionaryAtIndex(index);
    return stringOf(ferloAttributeName(entry));
}

QString ComVantorel_FerloRuleSchema::attributeDisplayNameAtIndex(qsizetype index) const
{
    const Dictionary entry = attributeDictionaryAtIndex(index);
    return stringOf(ferloAttributeDisplayName(entry));
}

QString ComVantorel_FerloRuleSchema::attributeTypeClassAtIndex(qsizetype index) const
{
    const Dictionary entry = attributeDictionaryAtIndex(index);
    return stringOf(ferloAttributeTypeClass(entry));
}

// The index goes to the array unchecked, so the caller must keep it in range. An element that is
// not a dictionary reads as an empty one, which makes the field accessors above answer an empty
// string for it.
Dictionary ComVantorel_FerloRuleSchema::attributeDictionaryAtIndex(qsizetype index) const
{
    const Value& entry = criteria_.at(index);
    return entry.isDictionary() ? entry.toDictionary() : Dictionary();
}

// The position counts raw elements, so it can be handed straight to attributeDictionaryAtIndex().
std::optional<qsizetype> ComVantorel_FerloRuleSchema::indexOfAttribute(const QString& keyPath) const
{
    return indexOfEntry(criteria_, attributeNameKey, keyPath);
}

std::optional<Dictionary> ComVantorel_FerloRuleSchema::attributeDictionaryForAttribute(const QString& keyPath) const
{
    const std::optional<qsizetype> index = indexOfAttribute(keyPath);
    if (!index)
        return std::nullopt;
    return attributeDictionaryAtIndex(*index);
}

platform::ExpressionPtr ComVantorel_FerloRuleSchema::expressionForAttribute(const QString& keyPath) const
{
    return attributeExpressions_.value(keyPath);
}

std::optional<qsizetype>
ComVantorel_FerloRuleSchema::indexOfAttributeForPredicateEntity(const platform::Expression& expression) const
{
    // The hash is keyed by key path, so finding an expression means comparing it with the stored
    // ones in turn; the key path of the match is then turned into a menu position by a second
    // search.
    for (auto it = attributeExpressions_.cbegin(); it != attributeExpressions_.cend(); ++it) {
        if (it.value()->isEqual(expression))
            return indexOfAttribute(it.key());
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- operators

std::optional<QStringList> ComVantorel_FerloRuleSchema::operatorKeysForAttributeType(const QString& typeClass) const
{
    const Value& keys = attributeTypes_.value(typeClass);
    // An unknown type class gives nullopt, while a known one that allows no operators gives an
    // empty list.
    if (!keys.isArray())
        return std::nullopt;
    QStringList list;
    for (const Value& key : keys.toArray()) {
        // Elements that are not strings are dropped, so operator positions refer to this filtered
        // list and not to the raw array: with "a", 5, "b" stored, "b" is at position 1. The
        // operator index methods below all go through this list and so agree with each other.
        if (key.isString())
            list.append(key.toString());
    }
    return list;
}

std::optional<QStringList> ComVantorel_FerloRuleSchema::operatorKeysForAttribute(const QString& keyPath) const
{
    const std::optional<Dictionary> entry = attributeDictionaryForAttribute(keyPath);
    if (!entry)
        return std::nullopt;
    return operatorKeysForAttributeType(stringOf(ferloAttributeTypeClass(*entry)));
}

// An unlisted attribute, an unknown type class and an empty operator list all count as 0.
qsizetype ComVantorel_FerloRuleSchema::operatorCountForAttribute(const QString& keyPath) const
{
    const std::optional<QStringList> keys = operatorKeysForAttribute(keyPath);
    return keys ? keys->size() : 0;
}

// Unlike the attribute and action accessors, this one checks the index itself.
// operatorForAttribute() and operatorDisplayNameForAttribute() rely on that: with 3 keys, index -1
// or 3 gives them null and nullopt.
std::optional<QString> ComVantorel_FerloRuleSchema::operatorNameForAttribute(const QString& keyPath,
                                                                            qsizetype index) const
{
    const std::optional<QStringList> keys = operatorKeysForAttribute(keyPath);
    if (!keys || index < 0 || index >= keys->size())
        return std::nullopt;
    return keys->at(index);
}

ComVantorel_FerloRuleSchema::OperatorPtr ComVantorel_FerloRuleSchema::operatorForAttribute(const QString& keyPath,
                                                                                          qsizetype index) const
{
    const std::optional<QString> key = operatorNameForAttribute(keyPath, index);
    return key ? operatorForKey(*key) : nullptr;
}

std::optional<QString> ComVantorel_FerloRuleSchema::operatorDisplayNameForAttribute(const QString& keyPath,
                                                                                   qsizetype index) const
{
    const std::optional<QString> key = operatorNameForAttribute(keyPath, index);
    return key ? operatorDisplayNameForKey(*key) : std::nullopt;
}

// Answers nullopt for an unknown key, for an entry that is not a dictionary and for a display name
// that is not a string.
std::optional<QString> ComVantorel_FerloRuleSchema::operatorDisplayNameForKey(const QString& key) const
{
    const std::optional<Dictionary> entry = valueDictForOperatorKey(key);
    if (!entry)
        return std::nullopt;
    const Value& name = entry->value(QStringLiteral("Display Name"));
    return name.isString() ? std::optional(name.toString()) : std::nullopt;
}

ComVantorel_FerloRuleSchema::OperatorPtr ComVantorel_FerloRuleSchema::operatorForKey(const QString& key) const
{
    return operatorObjects_.value(key);
}

std::optional<Dictionary> ComVantorel_FerloRuleSchema::valueDictForOperatorKey(const QString& key) const
{
    const Value& entry = operators_.value(key);
    if (!entry.isDictionary())
        return std::nullopt;
    return entry.toDictionary();
}

// Compares by value, so the caller may pass an operator it built itself instead of one taken from
// this vocabulary.
std::optional<qsizetype> ComVantorel_FerloRuleSchema::indexOfOperator(const ComVantorel_FerloOperator& op,
                                                                      const QString& typeClass) const
{
    const std::optional<QStringList> keys = operatorKeysForAttributeType(typeClass);
    if (!keys)
        return std::nullopt;
    for (qsizetype i = 0; i < keys->size(); ++i) {
        const OperatorPtr candidate = operatorForKey(keys->at(i));
        // A type class may list a key that the operator table lacks. Such a key is passed over but
        // keeps its position: if the first of three keys has no operator and the third matches,
        // the answer is 2.
        if (candidate && *candidate == op)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> ComVantorel_FerloRuleSchema::indexOfOperatorForAttribute(const ComVantorel_FerloOperator& op,
                                                                                  const QString& keyPath) const
{
    const std::optional<Dictionary> entry = attributeDictionaryForAttribute(keyPath);
    if (!entry)
        return std::nullopt;
    return indexOfOperator(op, stringOf(ferloAttributeTypeClass(*entry)));
}

std::optional<ComVantorel_FerloRuleSchema::ValueDescription>
ComVantorel_FerloRuleSchema::valueDescriptionForAttributeType(const QString& typeClass,
                                                              const ComVantorel_FerloOperator& op) const
{
    const std::optional<qsizetype> index = indexOfOperator(op, typeClass);
    if (!index)
        return std::nullopt;
    // The optional can be dereferenced without a test because indexOfOperator() found its position
    // in this same list, which cannot change between the two calls.
    const std::optional<Dictionary> entry = valueDictForOperatorKey(operatorKeysForAttributeType(typeClass)->at(*index));
    // Still needed after a match, since an operator built from an entry that is not a dictionary
    // can equal `op` and yet have no entry to describe.
    if (!entry)
        return std::nullopt;
    return ValueDescription{stringOf(ferloValueType(*entry)), ferloDisplayValues(*entry), ferloValues(*entry)};
}

std::optional<ComVantorel_FerloRuleSchema::ValueDescription>
ComVantorel_FerloRuleSchema::valueDescriptionForAttribute(const QString& keyPath,
                                                          const ComVantorel_FerloOperator& op) const
{
    const std::optional<Dictionary> entry = attributeDictionaryForAttribute(keyPath);
    if (!entry)
        return std::nullopt;
    return valueDescriptionForAttributeType(stringOf(ferloAttributeTypeClass(*entry)), op);
}

QStringList ComVantorel_FerloRuleSchema::attributeTypeClasses() const
{
    QStringList classes;
    for (const QString& key : attributeTypes_.sortedKeys())
        classes.append(key);
    return classes;
}

// ---------------------------------------------------------------- actions

qsizetype ComVantorel_FerloRuleSchema::realActionCount() const
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < actions_.count(); ++i) {
        const Value& name = ferloActionName(actionDictionaryAtIndex(i));
        // Only the exact separator name is left out, so an entry without a name still counts as
        // real. Two actions with a separator between them give 2 here and 3 from actionCount().
        if (!(name.isString() && name.toString() == separatorName))
            ++count;
    }
    return count;
}

// As with attributes, the index is not checked here and an element that is not a dictionary reads
// as empty.
Dictionary ComVantorel_FerloRuleSchema::actionDictionaryAtIndex(qsizetype index) const
{
    const Value& entry = actions_.at(index);
    return entry.isDictionary() ? entry.toDictionary() : Dictionary();
}

// Separator rows share one name, so asking for that name finds only the first of them.
std::optional<qsizetype> ComVantorel_FerloRuleSchema::indexOfAction(const QString& name) const
{
    return indexOfEntry(actions_, actionNameKey, name);
}

std::optional<Dictionary> ComVantorel_FerloRuleSchema::actionDictionaryForName(const QString& name) const
{
    const std::optional<qsizetype> index = indexOfAction(name);
    if (!index)
        return std::nullopt;
    return actionDictionaryAtIndex(*index);
}
