/*
 * Holds one editable condition as an attribute, an operator and a value, and turns it into a
 * predicate and back. Choosing an attribute sets the type class, which leads to the operator keys;
 * the chosen operator then gives the value's type and template through valueContext(). A stored
 * condition takes the same path in showStored(), and makeForStoredCriteria() accepts the row only
 * if criteria() builds an equal predicate. The attribute is in one of three states: Any File, a
 * key, or a token with an optional stored proxy; the select methods clear what belongs to the
 * others.
 */
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/ValueType.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include "model/files/FileData.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/rules/RuleSchemaEntry.h"
#include "model/tokens/ConditionToken.h"
#include "pemmet/Logging.h"
#include "pemmet/SpotlightInfo.h"
#include "platform/predicates/ValuePredicate.h"

#include <algorithm>

using ValueType = ComVantorel_FerloValueType;

namespace Entry = ComVantorel_FerloRuleSchemaEntry;

namespace {

// Lets a failing step store its text and return false in one statement. `reason` is written
// unchecked, so it must not be null.
bool refuse(QString* reason, const QString& why)
{
    *reason = why;
    return false;
}

} // namespace

ComVantorel_FerloSimpleCriteriaController::ComVantorel_FerloSimpleCriteriaController(
    const ComVantorel_FerloRuleSchema& schema)
    : ComVantorel_FerloSimpleCriteriaController(schema, nullptr)
{
}

// The schema is kept as a reference, so it has to outlive the row.
ComVantorel_FerloSimpleCriteriaController::ComVantorel_FerloSimpleCriteriaController(
    const ComVantorel_FerloRuleSchema& schema, platform::PredicatePtr stored)
    : ComVantorel_FerloCriteriaController(std::move(stored)), schema_(schema)
{
    selectFirstAttribute();
}

void ComVantorel_FerloSimpleCriteriaController::selectFirstAttribute()
{
    // Skips separators and entries that selectAttribute() turns down; if nothing is left, the row
    // becomes Any File, which needs no operator or value.
    for (qsizetype i = 0; i < schema_.attributeCount(); ++i)
        if (schema_.attributeAtIndex(i) != ComVantorel_FerloRuleSchema::separatorName
            && selectAttribute(schema_.attributeAtIndex(i)))
            return;
    selectAnyFile();
}

void ComVantorel_FerloSimpleCriteriaController::startOver()
{
    // A value typed for another attribute would make a condition the user
    // never wrote: the row waits for a new one.
    value_ = ComVantorel_FerloCriteriaValueState();
    selectFirstAttribute();
    // selectOperatorFor() prepares the value only when it goes through selectOperatorKey(), which
    // takes two or more keys. This call covers the other cases, where the fresh state would
    // otherwise stay unprepared.
    value_.prepare(valueContext());
}

ComVantorel_FerloCriteriaController::Ptr ComVantorel_FerloSimpleCriteriaController::makeForStoredCriteria(
    const platform::PredicatePtr& stored, const ComVantorel_FerloRuleSchema& schema, QString* reason)
{
    // The constructor that takes a stored predicate is private, so std::make_unique could not call
    // it.
    std::unique_ptr<ComVantorel_FerloSimpleCriteriaController> row(
        new ComVantorel_FerloSimpleCriteriaController(schema, stored));
    // showStored() dereferences `stored`, so it must not be null.
    if (!row->showStored(stored, reason))
        return nullptr;
    // What the row would write has to be what was stored; anything else
    // (another class, options, a key path read as text) stays as stored.
    const platform::PredicatePtr rebuilt = row->criteria();
    if (!rebuilt || !rebuilt->isEqual(*stored)) {
        *reason = tr("The condition would not be built again as it was stored.");
        return nullptr;
    }
    return row;
}

QString ComVantorel_FerloSimpleCriteriaController::typeClass() const
{
    return attributeToken_ ? typeClassForToken(attributeToken_) : typeClassForAttribute(schema_, attributeKey_);
}

QString ComVantorel_FerloSimpleCriteriaController::typeClassForToken(const platform::ObjectPtr& token)
{
    const auto proxy = std::dynamic_pointer_cast<ComVantorel_FerloPredicateProxyToken>(token);
    // The two token classes number their types differently: 1 means a date for a proxy but text
    // for a condition token. The tests must therefore stay apart.
    if (proxy && (proxy->type() == 0 || proxy->type() == 1))
        return proxy->type() == 1 ? QString(ValueType::date) : QString(ValueType::string);
    const auto custom = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(token);
    if (custom && custom->customTokenType() == 2)
        return QString(ValueType::date);
    if (custom && custom->customTokenType() == 1)
        return QString(ValueType::string);
    if (proxy || custom)
        PemmetLog(QStringLiteral("Unknown type for custom attribute: %1")
                      .arg(proxy ? proxy->displayValue() : custom->displayValue()));
    return QString();
}

bool ComVantorel_FerloSimpleCriteriaController::isCatalogueAttribute(const QString& key)
{
    return key.startsWith(ComVantorel_FerloFileData::builtInPrefix)
        || key.startsWith(ComVantorel_FerloFileData::spotlightPrefix);
}

QString ComVantorel_FerloSimpleCriteriaController::typeClassForAttribute(const ComVantorel_FerloRuleSchema& schema,
                                                                         const QString& key)
{
    using FileData = ComVantorel_FerloFileData;
    using Info = ComVantorel_PemmetSpotlightInfo;
    // Keys without a catalogue prefix get their class from the schema entry; an unknown key gives
    // an empty class.
    if (!isCatalogueAttribute(key)) {
        const std::optional<platform::Dictionary> entry = schema.attributeDictionaryForAttribute(key);
        return entry ? Entry::ferloAttributeTypeClass(*entry).toString() : QString();
    }
    // The prefix selects the catalogue and is cut off before the lookup, which takes the bare
    // name.
    const FileData::SpotlightInfoPtr info
        = key.startsWith(FileData::builtInPrefix)
              ? FileData::infoForBuiltInAttribute(key.mid(FileData::builtInPrefix.size()))
              : Info::infoForSpotlightAttribute(key.mid(FileData::spotlightPrefix.size()));
    if (!info)
        return QString();
    // Only strings and dates have a separate class for lists; numbers and booleans get the same
    // class whether multivalued or not. A value outside the four cases falls through to the log
    // line and an empty class.
    switch (info->type()) {
    case Info::Type::String:
        return info->isMultivalued() ? QString(ValueType::words) : QString(ValueType::string);
    case Info::Type::Number:
        return QString(ValueType::number);
    case Info::Type::Date:
        return info->isMultivalued() ? QString(ValueType::dateList) : QString(ValueType::date);
    case Info::Type::Boolean:
        return QString(ValueType::boolean);
    }
    PemmetLog(QStringLiteral("Unimplemented type id: %1").arg(static_cast<unsigned long>(info->type())));
    return QString();
}

bool ComVantorel_FerloSimpleCriteriaController::typedByClass() const
{
    return attributeToken_ || isCatalogueAttribute(attributeKey_);
}

QStringList ComVantorel_FerloSimpleCriteriaController::operatorKeys() const
{
    // No entry in the schema becomes an empty list, which callers treat like a type without
    // operators.
    const std::optional<QStringList> keys = typedByClass() ? schema_.operatorKeysForAttributeType(typeClass())
                                                           : schema_.operatorKeysForAttribute(attributeKey_);
    return keys.value_or(QStringList());
}

void ComVantorel_FerloSimpleCriteriaController::selectAnyFile()
{
    // The value and the remembered operators stay, so choosing an attribute again can still
    // restore an operator.
    anyFile_ = true;
    attributeKey_.clear();
    attributeToken_.reset();
    storedProxy_.reset();
    operatorKey_.reset();
}

bool ComVantorel_FerloSimpleCriteriaController::selectAttribute(const QString& keyPath)
{
    if (keyPath == ComVantorel_FerloRuleSchema::separatorName)
        return false;
    // Both checks come before the first assignment, so a refused key leaves the row as it was.
    if (isCatalogueAttribute(keyPath) ? typeClassForAttribute(schema_, keyPath).isEmpty()
                                      : !schema_.indexOfAttribute(keyPath))
        return false;
    // This has to be cleared before an operator is selected: operatorItems() is empty while it is
    // set, and selectOperatorKey() would then refuse every key.
    anyFile_ = false;
    attributeKey_ = keyPath;
    attributeToken_.reset();
    storedProxy_.reset();
    // Comes last because operatorKeys() and typeClass() read the attribute fields set above.
    selectOperatorFor(operatorKeys());
    return true;
}

bool ComVantorel_FerloSimpleCriteriaController::selectAttributeToken(const platform::ObjectPtr& token)
{
    // Any token of a chain may be passed in; the checks and the comparison with the stored proxy
    // are made on its root.
    const platform::ObjectPtr root = ComVantorel_FerloConditionTokens::rootToken(token);
    const auto custom = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(root);
    if (!custom || !custom->isCustomMatchToken() || typeClassForToken(root).isEmpty())
        return false;
    anyFile_ = false;
    attributeKey_.clear();
    // The proxy is kept only while it leads to the same root. Otherwise attributeValue() would go
    // on writing a copy of the proxy for the former token.
    if (storedProxy_ && ComVantorel_FerloConditionTokens::referencedRoot(storedProxy_) != root)
        storedProxy_.reset();
    // With a kept proxy this is the token the proxy refers to, which need not be the root;
    // attributeToken() goes back to the root for callers.
    attributeToken_ = storedProxy_ ? storedProxy_->sourceObject() : root;
    selectOperatorFor(operatorKeys());
    return true;
}

platform::ObjectPtr ComVantorel_FerloSimpleCriteriaController::attributeToken() const
{
    return attributeToken_ ? ComVantorel_FerloConditionTokens::rootToken(attributeToken_) : nullptr;
}

QString ComVantorel_FerloSimpleCriteriaController::attributeName() const
{
    // Without a token this falls back to the key, which is empty for Any File.
    const auto token = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(attributeToken());
    return token ? token->displayValue() : attributeKey_;
}

platform::Value ComVantorel_FerloSimpleCriteriaController::attributeValue() const
{
    if (!attributeToken_)
        return platform::Value(attributeKey_);
    // A token goes in as itself: the builder puts its proxy in. A stored
    // proxy may refer to a token of the pattern rather than to the root; a
    // copy of it keeps the rule as it was read.
    return storedProxy_ ? platform::Value(storedProxy_->copy()) : platform::Value(attributeToken_);
}

void ComVantorel_FerloSimpleCriteriaController::selectOperatorFor(const QStringList& keys)
{
    // Cleared first, so that an operator of the former attribute cannot remain when the new one
    // offers none.
    operatorKey_.reset();
    if (keys.count() > 1) {
        // The remembered key is used only if this attribute offers it. With keys a and b, a
        // remembered b selects b, while an unknown or missing one selects a.
        const QString cached = selectionCache_.value(typeClass());
        selectOperatorKey(keys.contains(cached) ? cached : keys.first());
        return;
    }
    // A script pop-up lends its type's only operator to the row.
    if (keys.count() == 1 && ComVantorel_FerloValueType::isScript(valueTypeOfKey(keys.first())))
        operatorKey_ = keys.first();
}

bool ComVantorel_FerloSimpleCriteriaController::hasEditor(const QString& valueType)
{
    // Must come before the general script test, which would otherwise turn down the script types
    // that the value state can hold.
    if (ComVantorel_FerloCriteriaValueState::heldScriptValueTypes.contains(valueType))
        return true;
    return !ComVantorel_FerloValueType::isScript(valueType) && !pendingEditorValueTypes.contains(valueType);
}

QString ComVantorel_FerloSimpleCriteriaController::valueTypeOfKey(const QString& operatorKey) const
{
    const std::optional<platform::Dictionary> entry = schema_.valueDictForOperatorKey(operatorKey);
    return entry ? Entry::ferloValueType(*entry).toString() : QString();
}

QList<ComVantorel_FerloSimpleCriteriaController::OperatorItem>
ComVantorel_FerloSimpleCriteriaController::operatorItems() const
{
    QList<OperatorItem> items;
    if (anyFile_)
        return items;
    const QStringList keys = operatorKeys();
    // A single key gives no items, so selectOperatorKey() refuses it; that is why
    // selectOperatorFor() sets the only operator of a script type directly.
    if (keys.count() < 2)
        return items;
    for (const QString& key : keys) {
        const QString name = schema_.operatorDisplayNameForKey(key).value_or(QString());
        items.append({key, ComVantorel_FerloVocabularyTexts::translated(name)});
    }
    return items;
}

bool ComVantorel_FerloSimpleCriteriaController::selectOperatorKey(const QString& key)
{
    const QList<OperatorItem> items = operatorItems();
    if (std::none_of(items.cbegin(), items.cend(), [&key](const OperatorItem& item) { return item.key == key; }))
        return false;
    operatorKey_ = key;
    // Stored under the type class and not the attribute, so another attribute of the same class
    // starts with this operator if it offers it.
    selectionCache_.insert(typeClass(), key);
    // Has to follow the assignment of the operator, since valueContext() takes the value type and
    // template from it.
    value_.prepare(valueContext());
    return true;
}

QString ComVantorel_FerloSimpleCriteriaController::valueType() const
{
    return valueContext().valueType;
}

ComVantorel_FerloCriteriaValueState::Context ComVantorel_FerloSimpleCriteriaController::valueContext() const
{
    ComVantorel_FerloCriteriaValueState::Context context;
    context.attributeKey = attributeKey_;
    if (anyFile_)
        return context;
    // Without an operator the controls are those of the type class itself.
    if (!operatorKey_) {
        context.valueType = typeClass();
        return context;
    }
    const std::optional<platform::Dictionary> entry = schema_.valueDictForOperatorKey(*operatorKey_);
    // An operator key without a value entry leaves the value type empty; only the attribute key is
    // filled in.
    if (!entry)
        return context;
    context.valueType = Entry::ferloValueType(*entry).toString();
    context.displayValues = Entry::ferloDisplayValues(*entry);
    context.valueTemplate = Entry::ferloValues(*entry);
    return context;
}

bool ComVantorel_FerloSimpleCriteriaController::isValid() const
{
    // Any File is the one state that is valid without an operator or a value.
    if (anyFile_)
        return true;
    // The value alone does not make a condition: without an operator there
    // is nothing to compare it with.
    if (!operatorKey_ || !schema_.operatorForKey(*operatorKey_))
        return false;
    // The same context serves both tests, so the editor check and the value check refer to one
    // value type.
    const ComVantorel_FerloCriteriaValueState::Context context = valueContext();
    if (!hasEditor(context.valueType))
        return false;
    return value_.isValidValue(context);
}

platform::PredicatePtr ComVantorel_FerloSimpleCriteriaController::criteria() const
{
    if (!isValid())
        return nullptr;
    if (anyFile_)
        return withDelegate(platform::ValuePredicate::predicateWithValue(true));
    const std::optional<platform::Value> value = value_.value(valueContext());
    // The operator can be dereferenced because isValid() found one for this key; the value relies
    // on isValidValue() having accepted the same context.
    return withDelegate(ferloPredicateWithAttribute(attributeValue(), *schema_.operatorForKey(*operatorKey_), *value));
}

bool ComVantorel_FerloSimpleCriteriaController::showStored(const platform::PredicatePtr& stored, QString* reason)
{
    // Anything not configurable is first taken for Any File. The comparison in
    // makeForStoredCriteria() then turns down whatever does not equal the always-true predicate
    // built for that state.
    if (!ferloIsConfigurable(*stored)) {
        selectAnyFile();
        return true;
    }
    const platform::Value attribute = ferloAttribute(*stored);
    // A proxy token stands for the custom token it reads.
    const auto proxy = attribute.as<ComVantorel_FerloPredicateProxyToken>();
    // Set before the selection, because selectAttributeToken() looks at it to decide whether to
    // keep the stored proxy. For a plain key selectAttribute() clears it again.
    storedProxy_ = proxy;
    const bool selected = proxy ? selectAttributeToken(proxy->sourceObject())
                                : attribute.isString() && selectAttribute(attribute.toString());
    if (!selected)
        return refuse(reason, tr("Not an attribute of the vocabulary: %1").arg(attribute.description()));
    // The operator has to be selected before the context is read, since it decides the type in
    // which the stored value is shown.
    if (!selectStoredOperator(*stored, reason))
        return false;
    const ComVantorel_FerloCriteriaValueState::Context context = valueContext();
    if (!hasEditor(context.valueType))
        return refuse(reason, tr("No editor for %1 values yet.").arg(context.valueType));
    return value_.show(context, ferloValue(*stored), reason);
}

bool ComVantorel_FerloSimpleCriteriaController::selectStoredOperator(const platform::Predicate& stored, QString* reason)
{
    const std::shared_ptr<ComVantorel_FerloOperator> op = ferloOperator(stored);
    if (!op)
        return refuse(reason, tr("The condition has no operator."));
    // There is nothing to choose from here, so the operator set along with the attribute is
    // accepted without comparing it to the stored one. A difference shows up when
    // makeForStoredCriteria() compares the rebuilt predicate.
    if (operatorItems().count() < 2)
        return operatorKey_ ? true : refuse(reason, tr("The attribute offers no operator."));
    // The index is used as a position in operatorItems(), so the schema has to count operators in
    // the same order as operatorKeys() lists them. Both therefore choose between type class and
    // attribute by typedByClass().
    const std::optional<qsizetype> index = typedByClass() ? schema_.indexOfOperator(*op, typeClass())
                                               : schema_.indexOfOperatorForAttribute(*op, attributeKey_);
    if (!index) {
        PemmetLog(QStringLiteral("Could not find item in pop up for: %1").arg(op->description()));
        return refuse(reason, tr("Could not find item in pop up for: %1").arg(op->description()));
    }
    return selectOperatorKey(operatorItems().at(*index).key);
}
