/*
 * Turns the controls of a condition row into the right-hand value of a condition, and a stored
 * value back into those controls. Both directions branch on the value type in the context passed
 * with each call, so the object itself does not know which of its fields is current. prepare()
 * replaces fields that cannot be shown as they are, value() reads the field of the type and show()
 * writes it. The helpers of show() either store and return true or leave through refuse().
 */
#include "pane/editor/rows/CriteriaValueState.h"
#include "pane/editor/rows/ValueType.h"

#include "pane/editor/rows/RowValue.h"
#include "pane/editor/rows/TemplateValueText.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include "model/rules/PredicateProxyToken.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"
#include "pemmet/FileAlias.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/TimeRecurrence.h"
#include "pemmet/Logging.h"
#include "platform/predicates/Expression.h"

#include <algorithm>

using ValueType = ComVantorel_FerloValueType;

using platform::Value;

namespace {

const QString stringType = QString(ValueType::string);
const QString numberType = QString(ValueType::number);
const QString booleanType = QString(ValueType::boolean);
const QString noneType = QString(ValueType::none);
const QString arrayType = QString(ValueType::array);
const QString kindType = QString(ValueType::kind);
const QString intervalType = QString(ValueType::timeInterval);
const QString bytesType = QString(ValueType::bytes);
const QString dateType = QString(ValueType::date);
const QString colorType = QString(ValueType::color);
const QString rankingType = QString(ValueType::ranking);
const QString tagsType = QString(ValueType::tags);
const QString recurrenceType = QString(ValueType::recurrence);
const QString& patternType = ComVantorel_FerloCriteriaValueState::patternValueType;

using Recurrence = ComVantorel_FerloTimeRecurrence;

// An empty list counts as a tag list, since all_of is true for an empty range; whether it is
// enough for a condition is left to isValidValue().
bool isTagList(const Value& value)
{
    if (!value.isArray())
        return false;
    const platform::Array list = value.toArray();
    return std::all_of(list.begin(), list.end(), [](const Value& tag) { return tag.isString(); });
}

// Returns false so that a caller can write the message and leave in one statement. The pointer is
// written without a check, so show() must be given a real reason string.
bool refuse(QString* reason, const QString& why)
{
    *reason = why;
    return false;
}

} // namespace

void ComVantorel_FerloCriteriaValueState::prepare(const Context& context)
{
    // A zero duration becomes defaultDuration, 3600 seconds, while a size of zero is kept and only
    // a null one is filled. Both types share amount, so the type has to decide which test applies.
    if (context.valueType == intervalType && amount.toReal() == 0.0)
        amount = Value(defaultDuration);
    else if (context.valueType == bytesType && amount.isNull())
        amount = Value(0);
    else if (context.valueType == rankingType && !context.valueTemplate.toArray().contains(Value(rankingTag)))
        rankingTag = 1;
    else if (context.valueType == recurrenceType && !recurrence.as<Recurrence>())
        recurrence = Value(Recurrence::timeRecurrence());
    if (context.valueType != dateType || dateChoice != DateChoice::keyPath)
        return;
    const QList<DateItem> items = dateItems(context);
    // The key path may have been chosen for another operator or attribute, so it must still be in
    // the list and enabled.
    const bool offered = std::any_of(items.cbegin(), items.cend(), [this](const DateItem& item) {
        return item.enabled && item.keyPath == dateKeyPath;
    });
    if (offered)
        return;
    // With the items created and modified while created itself is tested, a held key path of
    // created becomes modified; with created as the only item, the choice falls to a specific
    // date.
    const auto first = std::find_if(items.cbegin(), items.cend(), [](const DateItem& item) { return item.enabled; });
    if (first != items.cend())
        dateKeyPath = first->keyPath;
    else
        dateChoice = DateChoice::specificDate;
}

QList<ComVantorel_FerloCriteriaValueState::DateItem>
ComVantorel_FerloCriteriaValueState::dateItems(const Context& context)
{
    // Titles and key paths are paired by position. The loop stops at the shorter list, so an entry
    // without its partner is left out.
    const platform::Array titles = context.displayValues.toArray();
    const platform::Array keyPaths = context.valueTemplate.toArray();
    QList<DateItem> items;
    for (qsizetype i = 0; i < titles.count() && i < keyPaths.count(); ++i) {
        const QString keyPath = keyPaths.at(i).toString();
        const QString title = ComVantorel_FerloVocabularyTexts::translated(titles.at(i).toString());
        items.append({title, keyPath, keyPath != context.attributeKey});
    }
    return items;
}

QString ComVantorel_FerloCriteriaValueState::storedText(const Context& context) const
{
    QString typed = text;
    // Only one leading dot goes, so .pdf is stored as pdf and ..pdf as .pdf. This runs before the
    // template is filled, while the dot is still the first character.
    if (context.attributeKey == extensionAttribute && typed.startsWith(QLatin1Char('.')))
        typed.remove(0, 1);
    // An empty text is returned bare: filled into a template it could become a non-empty text, and
    // isValidValue() could not tell that nothing was typed.
    if (context.valueTemplate.isString() && !typed.isEmpty())
        return ComVantorel_FerloTemplateValueText::filled(context.valueTemplate.toString(), typed);
    return typed;
}

// A key path and a token are wrapped as expressions; a specific date is passed as a plain
// constant.
std::optional<Value> ComVantorel_FerloCriteriaValueState::dateValue() const
{
    switch (dateChoice) {
    case DateChoice::keyPath: return Value(platform::Expression::expressionForKeyPath(dateKeyPath));
    case DateChoice::customToken: return Value(platform::Expression::expressionForConstantValue(dateToken));
    case DateChoice::specificDate: return Value(date);
    }
    return std::nullopt;
}

// An empty optional means there is no value to give, while a present but null Value is a real
// answer for the none type. Fields such as number are handed over as they are, so isValidValue()
// has to judge the result.
std::optional<Value> ComVantorel_FerloCriteriaValueState::value(const Context& context) const
{
    const QString& type = context.valueType;
    if (type == stringType)
        return Value(storedText(context));
    if (type == numberType)
        return number;
    if (type == booleanType)
        return Value(true);
    if (type == noneType)
        return Value();
    if (type == arrayType) {
        const platform::Array choices = context.valueTemplate.toArray();
        // Nothing ties the index to the template it was chosen from, so it is checked against the
        // present one: index 4 in a list of three gives no value.
        if (!listIndex || *listIndex < 0 || *listIndex >= choices.count())
            return std::nullopt;
        return choices.at(*listIndex);
    }
    if (type == kindType)
        return kind;
    if (type == intervalType || type == bytesType)
        return amount;
    if (type == dateType)
        return dateValue();
    if (type == colorType)
        return color;
    // A count of 3 with tag -1 gives -3; showRanking() splits it again.
    if (type == rankingType)
        return Value(rankingCount * rankingTag);
    if (type == tagsType)
        return tags;
    if (heldScriptValueTypes.contains(type))
        return script;
    if (type == recurrenceType) {
        const std::shared_ptr<Recurrence> shown = recurrence.as<Recurrence>();
        return shown ? std::optional<Value>(Value(std::make_shared<Recurrence>(*shown))) : std::nullopt;
    }
    if (type == patternType)
        return patternValue(context);
    PemmetLog(QStringLiteral("Unrecognized value type: %1").arg(type));
    return std::nullopt;
}

std::optional<Value> ComVantorel_FerloCriteriaValueState::patternValue(const Context& context) const
{
    if (pattern.isEmpty())
        return std::nullopt;
    const auto built = ComVantorel_FerloPattern::patternWithArray(pattern);
    // An occurrence left over from a content pattern stays in the state but is not written for
    // another attribute, in line with the refusal in showPattern().
    if (isContentPattern(context) && occurrence)
        built->options().setValue(ComVantorel_FerloPattern::matchOccurrenceOption, Value(*occurrence));
    return Value(built);
}

bool ComVantorel_FerloCriteriaValueState::showPattern(const Context& context, const Value& stored, QString* reason)
{
    const auto shown = stored.as<ComVantorel_FerloPattern>();
    if (!shown)
        return refuse(reason, tr("Not a pattern: %1").arg(stored.description()));
    pattern = shown->patternArray();
    // Cleared first, because a pattern without the option must not inherit the occurrence of the
    // one shown before.
    occurrence.reset();
    const Value chosen = shown->options().value(ComVantorel_FerloPattern::matchOccurrenceOption);
    if (chosen.isInteger())
        occurrence = chosen.toInteger();
    // A name pattern's option would be lost on saving: not this row's to drop.
    if (!isContentPattern(context) && !chosen.isNull())
        return refuse(reason, tr("A name pattern with an occurrence: %1").arg(stored.description()));
    return true;
}

bool ComVantorel_FerloCriteriaValueState::isValidValue(const Context& context) const
{
    // The none type is accepted ahead of the filled check, because its proper value is the null
    // object.
    return context.valueType == noneType || ferloIsFilledRowValue(value(context));
}

// Only the state of the context's type is written, so what the other types hold survives. A stored
// duration of 0 stays 0 here until prepare() runs.
bool ComVantorel_FerloCriteriaValueState::show(const Context& context, const Value& stored, QString* reason)
{
    const QString& type = context.valueType;
    if (type == stringType)
        return showText(context, stored, reason);
    if (type == numberType || type == intervalType || type == bytesType || type == colorType) {
        if (!stored.isNumber())
            return refuse(reason, tr("Not a number: %1").arg(stored.description()));
        (type == numberType ? number : type == colorType ? color : amount) = stored;
        return true;
    }
    if (type == booleanType || type == noneType)
        return true;
    if (type == arrayType) {
        const qsizetype index = context.valueTemplate.toArray().indexOf(stored);
        if (index < 0)
            return refuse(reason, tr("Not in the value template: %1").arg(stored.description()));
        listIndex = index;
        return true;
    }
    if (type == kindType || type == tagsType) {
        if (type == kindType ? !stored.isString() : !isTagList(stored))
            return refuse(reason, tr("Not a %1 value: %2").arg(type, stored.description()));
        (type == kindType ? kind : tags) = stored;
        return true;
    }
    if (type == dateType)
        return showDate(stored, reason);
    if (type == rankingType)
        return showRanking(context, stored, reason);
    if (type == recurrenceType)
        return showRecurrence(stored, reason);
    if (heldScriptValueTypes.contains(type))
        return showScript(context, stored, reason);
    if (type == patternType)
        return showPattern(context, stored, reason);
    PemmetLog(QStringLiteral("Value type not recognized: %1").arg(type));
    return refuse(reason, tr("Value type not recognized: %1").arg(type));
}

bool ComVantorel_FerloCriteriaValueState::showText(const Context& context, const Value& stored, QString* reason)
{
    if (!stored.isString())
        return refuse(reason, tr("Not a text: %1").arg(stored.description()));
    if (!context.valueTemplate.isString()) {
        text = stored.toString();
        return true;
    }
    // Undoes the filling done by storedText(), so that the field shows the typed part without the
    // template around it.
    const std::optional<QString> typed
        = ComVantorel_FerloTemplateValueText::typedText(context.valueTemplate.toString(), stored.toString());
    if (!typed)
        return refuse(reason, tr("Does not fit its template: %1").arg(stored.toString()));
    text = *typed;
    return true;
}

// The kind of stored value tells which choice it was: dates and tokens are recognised by type, and
// a plain string is taken as a key path. dateChoice changes together with its own field, so the
// other two choices keep what they held.
bool ComVantorel_FerloCriteriaValueState::showDate(const Value& stored, QString* reason)
{
    if (stored.isDate()) {
        dateChoice = DateChoice::specificDate;
        date = stored.toDate();
        return true;
    }
    if (stored.isString()) {
        dateChoice = DateChoice::keyPath;
        dateKeyPath = stored.toString();
        return true;
    }
    if (stored.as<ComVantorel_FerloPredicateProxyToken>()) {
        dateChoice = DateChoice::customToken;
        dateToken = stored;
        return true;
    }
    PemmetLog(QStringLiteral("Unknown date value type."));
    return refuse(reason, tr("Unknown date value type."));
}

bool ComVantorel_FerloCriteriaValueState::showRanking(const Context& context, const Value& stored, QString* reason)
{
    const platform::Array directions = context.valueTemplate.toArray();
    // Both directions must be in the template, since the sign of the stored number picks one of
    // them and the row has to offer it.
    if (!stored.isInteger() || !directions.contains(Value(1)) || !directions.contains(Value(-1)))
        return refuse(reason, tr("Not a ranking: %1").arg(stored.description()));
    const qint64 count = stored.toInteger();
    // A stored -5 becomes tag -1 with count 5. Zero has no direction of its own and takes tag 1.
    rankingTag = count < 0 ? -1 : 1;
    rankingCount = count < 0 ? -count : count;
    return true;
}

bool ComVantorel_FerloCriteriaValueState::showRecurrence(const Value& stored, QString* reason)
{
    const std::shared_ptr<Recurrence> given = stored.as<Recurrence>();
    if (!given)
        return refuse(reason, tr("Not a time recurrence: %1").arg(stored.description()));
    // The stored condition keeps its own object: the editor changes this one.
    recurrence = Value(std::make_shared<Recurrence>(*given));
    return true;
}

bool ComVantorel_FerloCriteriaValueState::showScript(const Context& context, const Value& stored, QString* reason)
{
    bool shown = false;
    if (context.valueType == ValueType::shellScript) {
        // A plain string passes only as an absolute path, that is with a leading slash; other
        // strings are not taken for script source.
        shown = stored.as<ComVantorel_FerloShellScript>() || stored.as<ComVantorel_PemmetFileAlias>()
            || (stored.isString() && stored.toString().startsWith(QLatin1Char('/')));
    } else if (const auto osa = stored.as<ComVantorel_FerloOSAScript>()) {
        // Compiled AppleScript cannot be edited or run here: the row keeps it as stored.
        if (osa->isSelfContained()
            && ComVantorel_FerloCompiledOSAScript::languageNameOfData(osa->scriptData())
                   == ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName())
            return refuse(reason, ComVantorel_FerloCompiledOSAScript::appleScriptUnavailableMessage());
        shown = true;
    }
    if (!shown)
        return refuse(reason, tr("Not a %1 value: %2").arg(context.valueType, stored.description()));
    script = stored;
    return true;
}
