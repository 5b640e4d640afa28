/*
 * Answers key paths with sample values for a pattern's example. valueForKeyPath asks ownValue
 * first and, on null, falls through to valueForUndefinedKey, which unwraps prefixes, then looks
 * for a metadata attribute and finally echoes the key. No answer is cached, so sample words, dates
 * and the volume name are worked out on each request.
 */
#include "pane/tokens/ValueObjectPlaceholder.h"

#include "pemmet/SpotlightInfo.h"
#include "platform/core/Date.h"

#include <QDateTime>
#include <QStorageInfo>

using platform::Value;

namespace {

const QString builtinPrefix = QStringLiteral("ferlobuiltin:");
const QString spotlightPrefix = QStringLiteral("ferlospot:");
const QChar pointer(0x25B8);
// "ferlobuiltin:ferlobuiltin:..." is walked this many prefixes deep at most.
constexpr int maxBuiltinDepth = 8;

Value now()
{
    // Dividing by 1000.0 keeps the fraction of a second: 1500 ms becomes 1.5.
    return Value(platform::Date::fromUnixTime(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
}

bool isDateKey(const QString& key)
{
    static const QStringList keys{QStringLiteral("dateModified"), QStringLiteral("dateAdded"),
                                  QStringLiteral("dateCreated"),  QStringLiteral("dateOpened"),
                                  QStringLiteral("accessDate"),   QStringLiteral("currentDate"),
                                  QStringLiteral("dateTaken")};
    return keys.contains(key);
}

QString withoutFirstLabel(const QString& host)
{
    // "downloads.example.com" becomes "example.com"; a host without a dot becomes empty.
    return host.section(QLatin1Char('.'), 1);
}

} // namespace

ValueObjectPlaceholder::ValueObjectPlaceholder(QString path) : path_(std::move(path)) {}

QString ValueObjectPlaceholder::volumeName() const
{
    if (path_.isEmpty())
        return tr("Home");
    // A path whose volume can't be determined gives an invalid QStorageInfo, which ends in the
    // same "Home" as an empty path.
    const QStorageInfo volume(path_);
    const QString name = volume.isValid() ? volume.displayName() : QString();
    return name.isEmpty() ? tr("Home") : name;
}

Value ValueObjectPlaceholder::valueForKeyPath(const QString& keyPath)
{
    // Null means "not held here", so a sample added to ownValue must never be null or the lookup
    // would go on past it.
    const Value own = ownValue(keyPath);
    return own.isNull() ? valueForUndefinedKey(keyPath, 0) : own;
}

Value ValueObjectPlaceholder::ownValue(const QString& key) const
{
    const QString base = tr("item");
    const QString item = base + QStringLiteral(".xxx");
    const QString sourceFolder = tr("source folder");
    // Built on each call and not static, so the tr() words follow the current language.
    const QHash<QString, QString> texts{
        {QStringLiteral("name"), item},
        {QStringLiteral("displayName"), item},
        {QStringLiteral("displayBasename"), base},
        {QStringLiteral("displayExtension"), QStringLiteral("xxx")},
        {QStringLiteral("displaySmartExtension"), QStringLiteral(".xxx")},
        {QStringLiteral("originalDirectoryName"), sourceFolder},
        {QStringLiteral("originalDirectoryRelativeToWatchedFolder"),
         QStringLiteral(" %1 … %1 %2 %1 ").arg(pointer).arg(sourceFolder)},
        {QStringLiteral("kindCategoryString"), tr("Documents")},
        {QStringLiteral("kind"), tr("Document")},
        {QStringLiteral("pathSeparator"), QStringLiteral(" %1 ").arg(pointer)},
        {QStringLiteral("finderComment"), tr("comment")},
        {QStringLiteral("sourceDomain"), QString::fromLatin1(sampleHost)},
        {QStringLiteral("baseSourceDomain"), withoutFirstLabel(QString::fromLatin1(sampleHost))},
        {QStringLiteral("coreSourceDomain"), QString::fromLatin1(sampleHost).section(QLatin1Char('.'), 1, 1)},
    };
    if (const auto text = texts.constFind(key); text != texts.cend())
        return Value(*text);
    // Kept out of the table so that storage is queried only for this key. The first arg() fills
    // each %1; the two-argument arg() then fills %2 and %3 in one pass, so a volume name
    // containing "%3" is left as it is. The result reads like " ▸ Home ▸ … ▸ source folder ▸ ".
    if (key == QLatin1String("originalDirectory"))
        return Value(QStringLiteral(" %1 %2 %1 … %1 %3 %1 ").arg(pointer).arg(volumeName(), tr("source folder")));
    if (isDateKey(key))
        return now();
    if (key == QLatin1String("persistentCounterValue"))
        return Value(7);
    if (key == QLatin1String("nonpersistentCounterValue"))
        return Value(1);
    return {};
}

Value ValueObjectPlaceholder::valueForUndefinedKey(const QString& key, int depth)
{
    // Depths 0 to 7 each strip one prefix, which bounds the recursion for a key made of many.
    // "ferlobuiltin:name" answers "item.xxx"; a ninth prefix is no longer stripped and is treated
    // as part of an ordinary key.
    if (key.startsWith(builtinPrefix) && depth < maxBuiltinDepth) {
        const QString rest = key.mid(builtinPrefix.size());
        const Value own = ownValue(rest);
        return own.isNull() ? valueForUndefinedKey(rest, depth + 1) : own;
    }
    // Only the lookup uses the stripped name. An unknown "ferlospot:foo" is echoed with its
    // prefix, while an unknown "ferlobuiltin:foo" arrives here already shortened and shows "foo".
    const QString attribute = key.startsWith(spotlightPrefix) ? key.mid(spotlightPrefix.size()) : key;
    const auto info = ComVantorel_PemmetSpotlightInfo::infoForSpotlightAttribute(attribute);
    if (!info)
        return Value(key);
    switch (info->type()) {
    case ComVantorel_PemmetSpotlightInfo::Type::Number:
        return Value(1);
    case ComVantorel_PemmetSpotlightInfo::Type::Date:
        return now();
    case ComVantorel_PemmetSpotlightInfo::Type::Boolean:
        return Value(true);
    case ComVantorel_PemmetSpotlightInfo::Type::String:
        break;
    }
    return Value(info->displayName());
}
