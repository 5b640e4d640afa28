#include "pemmet/SavedSearch.h"

#include "pemmet/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/metadata/MetadataReader.h"
#include "platform/system/SmallFileReader.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

platform::Error savedSearchError(const QString& path, const QString& problem)
{
    return {pemmetErrorDomain, PemmetErrorSavedSearch,
            QStringLiteral("The saved search %1 cannot be used: %2").arg(path, problem)};
}

// A whole number of 0 or more, given as an integer or as a real without fraction.
std::optional<qint64> byteCount(const platform::Value& value)
{
    if (value.isInteger())
        return value.toInteger() >= 0 ? std::optional<qint64>(value.toInteger()) : std::nullopt;
    const double real = value.toReal();
    if (value.isReal() && real >= 0 && real < 9.2e18 && std::floor(real) == real)
        return qint64(real);
    return std::nullopt;
}

QString nonEmptyString(const platform::Value& value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

std::optional<ComVantorel_PemmetSavedSearch> ComVantorel_PemmetSavedSearch::readFromPath(const QString& path,
                                                                                         platform::Error* error)
{
    const auto refuse = [&](const QString& problem) {
        platform::fail(error, savedSearchError(path, problem));
        return std::nullopt;
    };
    QByteArray bytes;
    platform::Error readError;
    if (!platform::SmallFileReader::read(path, maxFileBytes, &bytes, &readError))
        return refuse(readError.description);
    platform::Error listError;
    const platform::Value root = platform::PropertyList::read(bytes, &listError);
    if (!root.isDictionary())
        return refuse(root.isNull() ? listError.description : QStringLiteral("its root is not a dictionary"));

    ComVantorel_PemmetSavedSearch search;
    for (const QString& key : root.toDictionary().keys()) {
        if (key != QLatin1String("scopes") && key != QLatin1String("query"))
            return refuse(QStringLiteral("unknown key \"%1\"").arg(key));
    }
    const platform::Value scopes = root.toDictionary().value(QStringLiteral("scopes"));
    if (!scopes.isArray() || scopes.toArray().isEmpty())
        return refuse(QStringLiteral("\"scopes\" must be an array of at least one folder path"));
    for (const platform::Value& scope : scopes.toArray()) {
        if (!scope.isString() || !QDir::isAbsolutePath(scope.toString()))
            return refuse(QStringLiteral("every scope must be an absolute folder path"));
        search.scopes_.append(QDir::cleanPath(scope.toString()));
    }
    const platform::Value query = root.toDictionary().value(QStringLiteral("query"));
    if (!query.isDictionary())
        return refuse(QStringLiteral("\"query\" must be a dictionary of criteria"));
    for (const auto& [key, value] : query.toDictionary()) {
        QString problem;
        if (!search.readCriterion(key, value, &problem))
            return refuse(problem);
    }
    return search;
}

bool ComVantorel_PemmetSavedSearch::readCriterion(const QString& key, const platform::Value& value, QString* problem)
{
    const auto wrong = [&](const char* expected) {
        *problem = QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected));
        return false;
    };
    if (key == QLatin1String("nameContains")) {
        nameContains_ = nonEmptyString(value);
        return !nameContains_.isEmpty() || wrong("a text that is not empty");
    }
    if (key == QLatin1String("contentTypeConformsTo")) {
        contentType_ = nonEmptyString(value);
        return !contentType_.isEmpty() || wrong("a type identifier");
    }
    if (key == QLatin1String("tagsContain")) {
        tag_ = nonEmptyString(value);
        return !tag_.isEmpty() || wrong("a tag name");
    }
    if (key == QLatin1String("modifiedWithinDays")) {
        const bool valid = (value.isInteger() || value.isReal()) && std::isfinite(value.toReal()) && value.toReal() > 0;
        if (!valid)
            return wrong("a number of days above 0");
        modifiedWithinDays_ = value.toReal();
        return true;
    }
    if (key == QLatin1String("sizeGreaterThan") || key == QLatin1String("sizeLessThan")) {
        const std::optional<qint64> bytes = byteCount(value);
        if (!bytes)
            return wrong("a whole number of bytes");
        (key == QLatin1String("sizeGreaterThan") ? sizeGreaterThan_ : sizeLessThan_) = bytes;
        return true;
    }
    *problem = QStringLiteral("unknown criterion \"%1\"").arg(key);
    return false;
}

bool ComVantorel_PemmetSavedSearch::matches(platform::MetadataReader& item, platform::Date now) const
{
    if (!nameContains_.isEmpty()
        && !item.value(QStringLiteral("kMDItemFSName")).toString().contains(nameContains_, Qt::CaseInsensitive))
        return false;
    if (sizeGreaterThan_ || sizeLessThan_) {
        const platform::Value size = item.value(QStringLiteral("kMDItemFSSize"));
        if (!size.isInteger())
            return false;
        if ((sizeGreaterThan_ && size.toInteger() <= *sizeGreaterThan_)
            || (sizeLessThan_ && size.toInteger() >= *sizeLessThan_))
            return false;
    }
    if (modifiedWithinDays_) {
        // The file system's own time: content dates that documents carry
        // inside say when they were written, not when the file changed.
        const platform::Value modified = item.value(QStringLiteral("kMDItemFSContentChangeDate"));
        if (!modified.isDate() || modified.toDate() < now.addingTimeInterval(-*modifiedWithinDays_ * 86400.0))
            return false;
    }
    if (!tag_.isEmpty()) {
        const platform::Array tags = item.value(QStringLiteral("kMDItemUserTags")).toArray();
        const bool tagged = std::any_of(tags.begin(), tags.end(), [&](const platform::Value& tag) {
            return tag.toString().compare(tag_, Qt::CaseInsensitive) == 0;
        });
        if (!tagged)
            return false;
    }
    if (!contentType_.isEmpty()
        && !item.value(QStringLiteral("kMDItemContentTypeTree")).toArray().contains(platform::Value(contentType_)))
        return false;
    return true;
}
