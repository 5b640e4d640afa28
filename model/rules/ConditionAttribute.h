#pragma once

#include "model/files/UserCalendar.h"
#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>

class ComVantorel_FerloFileData;
class ComVantorel_FerloPredicateProxyToken;

// What a condition knows about the two sides of a comparison: whether the
// attribute or value names a date, the calendar period a value names, and
// how the attribute is spelled in match records and value caches. The left
// side is a key-path string on the file data or a predicate proxy token; the
// right side a key path or a constant.
class ComVantorel_FerloConditionAttribute {
public:
    ComVantorel_FerloConditionAttribute() = delete;

    // The date-attribute test: the keys "dateAdded", "dateCreated",
    // "dateModified", "dateMatched", "dateAccessed", "currentDateProxy",
    // "dateTaken"; "ferlospot:" with a metadata attribute of the date type;
    // "ferlobuiltin:" with a built-in attribute of the date type; a predicate
    // proxy token of a date custom token.
    static bool isDateAttribute(const platform::Value& attribute);
    // The same test of a key-path string.
    static bool isDateKey(const QString& key);
    // A value the prediction treats as a date: a string that passes the
    // date-attribute test, a date (plain or wrapped), a date proxy token.
    static bool isDateLikeValue(const platform::Value& value);
    // The period a value names: "today" the day, "thisWeek" the week,
    // "thisMonth" the month, "thisQuarter" the quarter, "thisYear" the year.
    static std::optional<ComVantorel_FerloUserCalendar::Unit> periodUnit(const platform::Value& value);

    // Binds a proxy token on the left side to the file being evaluated (a
    // null file unbinds it); other attributes are left alone.
    static void bindProxyToken(const platform::Value& attribute,
                               const std::shared_ptr<ComVantorel_FerloFileData>& file);
    // The proxy token on a side, or null.
    static std::shared_ptr<ComVantorel_FerloPredicateProxyToken> proxyToken(const platform::Value& side);
    // The key under which a did-change condition keeps the attribute's
    // history: the key string, or a proxy token's identifier; "" when none.
    static QString monitoredKey(const platform::Value& attribute);
    // What a match record lists for the attribute: the key string, or a
    // proxy token's source token.
    static platform::Value recordField(const platform::Value& attribute);

    // The date a value stands for (plain date, wrapped date, or a proxy
    // token's date value); none for anything else.
    static std::optional<platform::Date> dateOf(const platform::Value& value);
};
