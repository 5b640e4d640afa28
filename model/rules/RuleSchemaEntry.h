#pragma once

#include "platform/core/Value.h"

#include <QString>

// The fields of one entry of the rule vocabulary (ComVantorel_FerloRuleSchema):
// each answers the value stored under its key, or a null value when the
// entry has none, so that callers tell "absent" from "empty".
namespace ComVantorel_FerloRuleSchemaEntry {

// The keys that name an attribute entry and an action entry.
inline const QString attributeNameKey = QStringLiteral("Attribute");
inline const QString actionNameKey = QStringLiteral("Action");

// Attribute entries ("Criteria").
inline const platform::Value& ferloAttributeName(const platform::Dictionary& entry)
{
    return entry.value(attributeNameKey);
}
inline const platform::Value& ferloAttributeDisplayName(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Display Name"));
}
inline const platform::Value& ferloAttributeTypeClass(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Type Class"));
}
inline const platform::Value& ferloAttributeDirectValueKey(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Direct Value Key"));
}

// Action entries ("Actions").
inline const platform::Value& ferloActionName(const platform::Dictionary& entry)
{
    return entry.value(actionNameKey);
}
inline const platform::Value& ferloActionDisplayName(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Display Name"));
}
inline const platform::Value& ferloActionValueType(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Value Type"));
}
inline const platform::Value& ferloActionOptionDisplayName(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Option"));
}
inline const platform::Value& ferloActionDisplayValues(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Display Values"));
}
inline const platform::Value& ferloActionValues(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Value Template"));
}
inline const platform::Value& ferloActionValueLabel(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Value Label"));
}
inline const platform::Value& ferloKeepExistingFileOptionName(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Keep Existing Option Title"));
}
// "Needs Expansion" read as a Boolean; false when absent.
inline bool ferloActionNeedsExpandedUI(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Needs Expansion")).toBool();
}

// Operator and action entries alike.
inline const platform::Value& ferloValueType(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Value Type"));
}
inline const platform::Value& ferloDisplayValues(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Display Values"));
}
inline const platform::Value& ferloValues(const platform::Dictionary& entry)
{
    return entry.value(QStringLiteral("Value Template"));
}

} // namespace ComVantorel_FerloRuleSchemaEntry
