/*
 * Turns the value area of an action row into an action's parameter and back, with one branch per
 * value type. prepare() gives a kind its first choice or starting pattern, value() reads the field
 * the type uses, isValidValue() judges what value() gave, and show() writes a stored parameter
 * into that same field. Text, colour and list index are single fields shared by the kinds that use
 * them, while objects are kept under the action's name. A type handled in value() needs its
 * matching branch in show().
 */
#include "pane/editor/rows/ActionValueState.h"
#include "pane/editor/rows/ValueType.h"

#include "pane/editor/rows/RowValue.h"

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "pemmet/Logging.h"

using ValueType = ComVantorel_FerloValueType;

using platform::Array;
using platform::Value;

namespace {

const QString colorType = QString(ValueType::color);
const QString arrayStringType = QString(ValueType::arrayString);
const QString listType = QString(ValueType::array);

// Always answers false, so that a caller can set the reason and fail in one return. `reason` is
// written without a check and must not be null.
bool refuse(QString* reason, const QString& why)
{
    *reason = why;
    return false;
}

// Keeps the order of `names` and leaves out a name that gives no token, so the list can come out
// shorter, or empty, which value() reads as no pattern.
Array tokensNamed(const QStringList& names)
{
    Array tokens;
    for (const QString& name : names)
        if (const auto token = ComVantorel_FerloFilenameFormatToken::tokenWithName(name))
            tokens.append(Value(platform::ObjectPtr(token)));
    return tokens;
}

} // namespace

bool ComVantorel_FerloActionValueState::takesValue(const QString& valueType)
{
    // An unknown type still passes here; value() and show() are where it is turned down.
    return !valueType.isEmpty() && valueType != ValueType::none;
}

bool ComVantorel_FerloActionValueState::holdsObject(const QString& valueType)
{
    static const QStringList objects{QString(ValueType::folder), QString(ValueType::url), QString(ValueType::application),
                                     QString(ValueType::itemOrPattern), QString(ValueType::tags)};
    return objects.contains(valueType) || patternValueTypes.contains(valueType)
           || ValueType::isScript(valueType);
}

void ComVantorel_FerloActionValueState::prepare(const Context& context)
{
    if (context.valueType == listType) {
        const qsizetype count = context.valueTemplate.toArray().count();
        // A choice still in range is kept: index 2 stays with 3 items, goes back to 0 with 2
        // items, and is cleared when there are none.
        if (!listIndex || *listIndex >= count)
            listIndex = count > 0 ? std::optional<qsizetype>(0) : std::nullopt;
        return;
    }
    // The first renaming or comment pattern of a row starts from what the
    // file already has, so that the user edits it rather than builds it.
    if (held.contains(context.actionName))
        return;
    // An entry already in held, even a pattern the user has emptied, returned above and is not
    // filled again. Folder and message patterns get no starting tokens.
    if (context.valueType == ValueType::filePattern)
        held.insert(context.actionName, Value(tokensNamed({QStringLiteral("name"), QStringLiteral("extension")})));
    else if (context.valueType == ValueType::commentPattern)
        held.insert(context.actionName, Value(tokensNamed({QStringLiteral("finderComment")})));
}

std::optional<Value> ComVantorel_FerloActionValueState::value(const Context& context) const
{
    const QString& type = context.valueType;
    // A null value means there is no parameter, while std::nullopt is kept for a type that has no
    // branch here.
    if (!takesValue(type))
        return Value();
    if (type == colorType)
        return color;
    if (type == ValueType::string)
        return Value(text);
    if (type == arrayStringType) {
        // "a, , b" gives the two words "a" and "b"; a text of only commas and spaces gives none
        // and counts as missing.
        const QStringList parts = words(text);
        if (parts.isEmpty())
            return Value();
        Array list;
        for (const QString& word : parts)
            list.append(Value(word));
        return Value(list);
    }
    if (type == listType) {
        const Array values = context.valueTemplate.toArray();
        // The index is shared by all list kinds, so it may stem from a longer list if prepare()
        // has not run for this one.
        if (!listIndex || *listIndex < 0 || *listIndex >= values.count())
            return Value();
        return values.at(*listIndex);
    }
    if (holdsObject(type)) {
        // An action name without an entry gives a default Value, the same as nothing chosen.
        const Value object = held.value(context.actionName);
        // An empty pattern is no pattern.
        if (object.isArray() && object.toArray().isEmpty())
            return Value();
        return object;
    }
    PemmetLog(QStringLiteral("Unknown action value type: %1").arg(type));
    return std::nullopt;
}

bool ComVantorel_FerloActionValueState::isValidValue(const Context& context) const
{
    if (!takesValue(context.valueType))
        return true;
    const std::optional<Value> shown = value(context);
    // A dynamic tag whose pattern lost every token names no tag.
    if (shown && context.valueType == ValueType::tags)
        for (const Value& tag : shown->toArray())
            if (const auto dynamic = tag.as<ComVantorel_FerloDynamicTagToken>(); dynamic && dynamic->subTokens().isEmpty())
                return false;
    // An unknown type arrives here as std::nullopt, a missing choice as a null value.
    return ferloIsFilledRowValue(shown);
}

// Each refusal returns before its field is assigned, so a failed call leaves the state as it was.
bool ComVantorel_FerloActionValueState::show(const Context& context, const Value& stored, QString* reason)
{
    const QString& type = context.valueType;
    if (!takesValue(type))
        return stored.isNull() || refuse(reason, tr("The action holds a value its kind does not take."));
    if (type == colorType) {
        if (!stored.isInteger() && !stored.isNull())
            return refuse(reason, tr("The colour label is not a number."));
        color = stored;
    } else if (type == ValueType::string) {
        if (!stored.isString())
            return refuse(reason, tr("The value is not a text."));
        text = stored.toString();
    } else if (type == arrayStringType) {
        QStringList parts;
        for (const Value& word : stored.toArray())
            parts.append(word.toString());
        text = parts.join(QStringLiteral(", "));
    } else if (type == listType) {
        const qsizetype index = context.valueTemplate.toArray().indexOf(stored);
        if (index < 0)
            return refuse(reason, tr("The value is not among the kind's choices."));
        listIndex = index;
    } else if (holdsObject(type)) {
        // Patterns and tags are lists; the other values are model objects.
        const bool isList = type == ValueType::tags || patternValueTypes.contains(type);
        // Null is accepted as nothing chosen yet; otherwise the shape must fit, a list for
        // patterns and tags and an object for the rest.
        if (!stored.isNull() && (isList ? !stored.isArray() : !stored.isObject()))
            return refuse(reason, tr("The value is not what the kind's control shows."));
        // Storing under the action's name also keeps a later prepare() from putting a starting
        // pattern over it.
        held.insert(context.actionName, stored);
    } else {
        return refuse(reason, tr("Unknown action value type: %1").arg(type));
    }
    return true;
}

QStringList ComVantorel_FerloActionValueState::words(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char(',')))
        if (const QString word = part.trimmed(); !word.isEmpty())
            parts.append(word);
    return parts;
}
