#include "model/rules/ConditionAttribute.h"

#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/rules/PredicateProxyToken.h"
#include "pemmet/SpotlightInfo.h"
#include "platform/core/ShortStringHash.h"

#include <unordered_set>

namespace {

using Info = ComVantorel_PemmetSpotlightInfo;

// Asked for every condition on every file.
const std::unordered_set<QString, platform::ShortStringHash>& dateKeys()
{
    static const std::unordered_set<QString, platform::ShortStringHash> keys = {
        QStringLiteral("dateAdded"),    QStringLiteral("dateCreated"),      QStringLiteral("dateModified"),
        QStringLiteral("dateMatched"),  QStringLiteral("dateAccessed"),     QStringLiteral("currentDateProxy"),
        QStringLiteral("dateTaken"),
        // The file data's other names for two of them, which stored
        // conditions may read.
        QStringLiteral("creationDate"), QStringLiteral("modificationDate"),
    };
    return keys;
}

bool dateKey(const QString& key)
{
    // Every date key and both prefixes begin with one of these letters; most
    // keys are told apart by it without being hashed.
    const char16_t first = key.isEmpty() ? u'\0' : key.front().unicode();
    if (first != u'd' && first != u'c' && first != u'f' && first != u'm')
        return false;
    if (dateKeys().count(key) != 0)
        return true;
    const QString& spotlight = ComVantorel_FerloFileData::spotlightPrefix;
    if (key.startsWith(spotlight)) {
        const auto info = Info::infoForSpotlightAttribute(key.mid(spotlight.size()));
        return info && info->type() == Info::Type::Date;
    }
    const QString& builtIn = ComVantorel_FerloFileData::builtInPrefix;
    if (key.startsWith(builtIn)) {
        const auto info = ComVantorel_FerloFileData::infoForBuiltInAttribute(key.mid(builtIn.size()));
        return info && info->type() == Info::Type::Date;
    }
    return false;
}

} // namespace

bool ComVantorel_FerloConditionAttribute::isDateKey(const QString& key)
{
    return dateKey(key);
}

bool ComVantorel_FerloConditionAttribute::isDateAttribute(const platform::Value& attribute)
{
    if (attribute.isString())
        return dateKey(attribute.toString());
    const auto token = proxyToken(attribute);
    return token && token->type() == 1;
}

bool ComVantorel_FerloConditionAttribute::isDateLikeValue(const platform::Value& value)
{
    if (value.isString())
        return dateKey(value.toString());
    if (value.isDate() || value.as<ComVantorel_FerloDate>())
        return true;
    const auto token = proxyToken(value);
    return token && token->type() == 1;
}

std::optional<ComVantorel_FerloUserCalendar::Unit> ComVantorel_FerloConditionAttribute::periodUnit(
    const platform::Value& value)
{
    using Unit = ComVantorel_FerloUserCalendar::Unit;
    if (!value.isString())
        return std::nullopt;
    const QString name = value.toString();
    if (name == QLatin1String("today"))
        return Unit::day;
    if (name == QLatin1String("thisWeek"))
        return Unit::weekOfYear;
    if (name == QLatin1String("thisMonth"))
        return Unit::month;
    if (name == QLatin1String("thisQuarter"))
        return Unit::quarter;
    if (name == QLatin1String("thisYear"))
        return Unit::year;
    return std::nullopt;
}

std::shared_ptr<ComVantorel_FerloPredicateProxyToken>
ComVantorel_FerloConditionAttribute::proxyToken(const platform::Value& side)
{
    return side.as<ComVantorel_FerloPredicateProxyToken>();
}

QString ComVantorel_FerloConditionAttribute::monitoredKey(const platform::Value& attribute)
{
    if (const auto token = proxyToken(attribute))
        return token->identifier();
    return attribute.isString() ? attribute.toString() : QString();
}

platform::Value ComVantorel_FerloConditionAttribute::recordField(const platform::Value& attribute)
{
    if (const auto token = proxyToken(attribute))
        return platform::Value(token->sourceObject());
    return attribute;
}

void ComVantorel_FerloConditionAttribute::bindProxyToken(const platform::Value& attribute,
                                                         const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    if (const auto token = proxyToken(attribute))
        token->setFileData(file);
}

std::optional<platform::Date> ComVantorel_FerloConditionAttribute::dateOf(const platform::Value& value)
{
    if (value.isDate())
        return value.toDate();
    if (const auto date = value.as<ComVantorel_FerloDate>())
        return date->dateValue();
    if (const auto token = proxyToken(value)) {
        const platform::Value tokenValue = token->value();
        if (!tokenValue.as<ComVantorel_FerloPredicateProxyToken>())
            return dateOf(tokenValue);
    }
    return std::nullopt;
}
