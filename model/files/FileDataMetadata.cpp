// The file data's metadata attributes: metadata by name ("ferlospot:"), the
// built-in attributes ("ferlobuiltin:", dateTaken), the kind and type
// family, where a download came from, and the accessors of the attribute
// proxies.

#include "model/files/FileData.h"

#include "model/files/Array.h"
#include "model/files/Common.h"
#include "model/files/CurrentDateProxy.h"
#include "model/files/Date.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/NumberProxy.h"
#include "model/files/PhotoDate.h"
#include "model/files/SourceDomain.h"
#include "model/files/String.h"
#include "model/files/TextContentProxy.h"
#include "pemmet/BrowserEnvironment.h"
#include "pemmet/ChromeInfo.h"
#include "pemmet/FirefoxInfo.h"
#include "pemmet/Logging.h"
#include "pemmet/SpotlightInfo.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/FerloException.h"
#include "platform/files/FileAnnotations.h"
#include "platform/metadata/FileTypes.h"

#include <QCoreApplication>

using platform::Array;
using platform::FerloException;
using platform::Value;
using SpotlightInfo = ComVantorel_PemmetSpotlightInfo;

namespace {

// Looks the text up under the class name as its translation context. Without a translation Qt
// gives the text back unchanged.
QString localized(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloFileData", text);
}

// Where the file at `path` was downloaded from: its own annotations first
// (what the browser or download tool wrote beside the file), else the
// download histories of Firefox and of Chrome or Chromium.
QStringList downloadSources(const QString& path)
{
    // Each read has its own error, so a failure of one is reported without hiding the result of
    // the other.
    platform::Error originError;
    platform::Error referrerError;
    const QString origin = platform::FileAnnotations::originUrl(path, &originError).value_or(QString());
    const QString referrer = platform::FileAnnotations::referrerUrl(path, &referrerError).value_or(QString());
    // A failed read is only logged. Its address stays empty and the search goes on, if need be to
    // the browser histories.
    for (const platform::Error* error : {&originError, &referrerError}) {
        if (error->isSet())
            PemmetLog(QStringLiteral("DEBUG: Could not read the download source of %1: %2")
                          .arg(path, error->description));
    }
    // An empty origin is passed as an empty list, not as a list holding one empty address, which
    // could pass for a source.
    const QStringList annotated = pemmetDownloadSources(origin.isEmpty() ? QStringList() : QStringList{origin},
                                                        referrer);
    if (!annotated.isEmpty())
        return annotated;
    // The histories are opened only when the annotations name no source, and Chrome's only when
    // Firefox's has none either. Results of different places are never merged.
    const auto environment
        = ComVantorel_PemmetBrowserEnvironment::forPaths(ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths());
    if (const QStringList firefox = ComVantorel_PemmetFirefoxInfo(environment).sourcesForFile(path);
        !firefox.isEmpty())
        return firefox;
    return ComVantorel_PemmetChromeInfo(environment).sourcesForFile(path);
}

} // namespace

// ---------------------------------------------------------------- built-in attributes

const QHash<QString, ComVantorel_FerloFileData::SpotlightInfoPtr>& ComVantorel_FerloFileData::builtInAttributesDict()
{
    // The texts are translated once, when the table is first used. A change of language after that
    // does not reach them.
    static const QHash<QString, SpotlightInfoPtr> table{
        {QStringLiteral("dateTaken"),
         SpotlightInfo::initBuiltInAttribute(QStringLiteral("dateTaken"), localized("Date Taken (Ferlo)"),
                                             localized("Date when the photo was taken"), SpotlightInfo::Type::Date,
                                             false)},
    };
    return table;
}

QList<ComVantorel_FerloFileData::SpotlightInfoPtr> ComVantorel_FerloFileData::builtInAttributes()
{
    // The order is that of a QHash, so callers must not rely on it once there is more than one
    // entry.
    return builtInAttributesDict().values();
}

ComVantorel_FerloFileData::SpotlightInfoPtr ComVantorel_FerloFileData::infoForBuiltInAttribute(const QString& name)
{
    // An unknown name gives an empty pointer, to be tested before use.
    return builtInAttributesDict().value(name);
}

const QList<platform::Date>& ComVantorel_FerloFileData::zeroDates()
{
    return ComVantorel_FerloPhotoDate::zeroDates();
}

// ---------------------------------------------------------------- metadata by name

Value ComVantorel_FerloFileData::spotlightValueForAttribute(const QString& name)
{
    // The wrappers are made under the full key with its prefix, the one by which valueForKey()
    // finds this attribute again.
    const QString key = spotlightPrefix + name;
    const Value value = _metadataValue(name);
    // The type of the value found picks the wrapper. Null goes on to the part below, which picks
    // it from the attribute's description instead.
    switch (value.type()) {
    case Value::Type::Date:
        return _wrapDate(value.toDate(), key);
    // Truth values are wrapped as numbers, and a missing Boolean below gets the number wrapper
    // too, so the kind of wrapper does not depend on whether there is a value.
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
        return _wrapNumber(value, key);
    case Value::Type::String:
        return _wrapString(value.toString(), key);
    case Value::Type::Array:
        return _wrapArray(value.toArray(), key);
    case Value::Type::Null:
        break;
    default:
        // Values of other types go back without a wrapper.
        return value;
    }
    // No value: the empty value of the attribute's type, so that conditions
    // compare it like any other value of that type.
    const SpotlightInfoPtr info = SpotlightInfo::infoForSpotlightAttribute(name);
    // With no description the type is unknown, and the attribute counts as an empty text.
    if (!info) {
        PemmetLog(QStringLiteral("Could not get meta attributes for attribute: %1 for file: %2").arg(name, path()));
        return _wrapString(QString(), key);
    }
    // Must be asked before the type: an attribute that holds several strings has the type String,
    // but its empty value is an empty array, not an empty text.
    if (info->isMultivalued())
        return _wrapArray(Array(), key);
    switch (info->type()) {
    case SpotlightInfo::Type::Number:
    case SpotlightInfo::Type::Boolean:
        return _wrapNumber(Value(), key);
    case SpotlightInfo::Type::Date:
        return _wrapDate(std::nullopt, key);
    case SpotlightInfo::Type::String:
        return _wrapString(QString(), key);
    }
    // Reached only by a type that is none of the cases above, as each of them returns.
    PemmetLog(QStringLiteral("Unknown attribute type: %1 for attribute: %2 for file: %3")
                  .arg(static_cast<unsigned long>(info->type()))
                  .arg(name, path()));
    return _wrapString(QString(), key);
}

// ---------------------------------------------------------------- photo date

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateTaken()
{
    const QString key = QStringLiteral("dateTaken");
    try {
        // Looks for the general image type anywhere in the tree, so a JPEG file matches through
        // its parent type. Other files get an empty date without being searched for a photo date.
        if (!contentTypes()->strings().contains(QStringLiteral("public.image")))
            return _wrapDate(std::nullopt, key);
    } catch (const FerloException&) {
        return _wrapDate(std::nullopt, key); // nothing to read: no photo
    }
    // Stands outside the try block, so an exception raised while reading the photo date is passed
    // on and not taken for a missing date.
    return _wrapDate(ComVantorel_FerloPhotoDate::dateTakenAtPath(path()), key);
}

std::optional<platform::DateComponents> ComVantorel_FerloFileData::_parseImageDateString(const QString& text)
{
    return ComVantorel_FerloPhotoDate::parseImageDateString(text);
}

std::optional<platform::Date> ComVantorel_FerloFileData::_dateFromDateTakenString(const QString& text,
                                                                                  const QTimeZone& timeZone)
{
    return ComVantorel_FerloPhotoDate::dateFromDateTakenString(text, timeZone);
}

// ---------------------------------------------------------------- kind and types

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::kind()
{
    const QString key = QStringLiteral("kind");
    // Holds a failure of the metadata read until the second lookup has had its turn.
    std::optional<FerloException> kept;
    try {
        // A missing record and an empty kind both count as no answer and lead on to the lookup by
        // path.
        if (const std::optional<platform::FileTypes::TypeFacts> type = _metadataTypeFacts(); type && !type->kind.isEmpty())
            return _wrapString(type->kind, key);
    } catch (const FerloException& exception) {
        kept = exception;
        PemmetLog(QStringLiteral("DEBUG: Caught exception trying to get metadata to extract kind for file %1: %2")
                      .arg(path(), exception.reason()));
    }
    platform::Error error;
    const QString kind = platform::FileTypes::kindForFile(path(), &error);
    // A lookup without an error settles the matter, even if its text is empty, and an exception
    // kept from the metadata is dropped.
    if (!error.isSet())
        return _wrapString(kind, key);
    PemmetLog(QStringLiteral("DEBUG: Error getting kind string from NSURL for file %1: %2")
                  .arg(path(), error.description));
    // Raises only when both ways failed. If the metadata merely had no kind and the lookup failed,
    // the answer is an empty text.
    if (kept)
        throw *kept;
    return _wrapString(QString(), key);
}

// Works in the same two steps as kind(): the type tree from the metadata if it is not empty, else
// the tree found by path.
ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::contentTypes()
{
    const QString key = QStringLiteral("contentTypes");
    std::optional<FerloException> kept;
    try {
        if (const std::optional<platform::FileTypes::TypeFacts> type = _metadataTypeFacts();
            type && !type->typeTree.isEmpty())
            return _wrapArray(type->typeTree, key);
    } catch (const FerloException& exception) {
        kept = exception;
        PemmetLog(
            QStringLiteral("DEBUG: Caught exception trying to get metadata to extract content type for file %1: %2")
                .arg(path(), exception.reason()));
    }
    // The whole tree here too, not the bare identifier: a link (which has no
    // metadata) is still an alias, and a folder an item.
    platform::Error error;
    const QStringList tree = platform::FileTypes::contentTypesForFile(path(), &error);
    if (!error.isSet())
        return _wrapArray(tree, key);
    PemmetLog(QStringLiteral("DEBUG: Error getting content type for URL %1: %2").arg(path(), error.description));
    // dateTaken() catches this exception and answers with an empty date, while
    // kindCategoryString() lets it through to its caller.
    if (kept)
        throw *kept;
    return _wrapArray(QStringList(), key);
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::contentType()
{
    // Asks for the file's own type by path and never consults the metadata. Unlike contentTypes(),
    // it raises as soon as this one lookup fails.
    platform::Error error;
    const QString type = platform::FileTypes::identifierForFile(path(), &error);
    if (error.isSet()) {
        PemmetLog(QStringLiteral("Error retrieving content type for file %1: %2").arg(path(), error.description));
        throw FerloException(ruleEvaluationException, QStringLiteral("Could not retrieve content type of %1").arg(path()));
    }
    return _wrapString(type, QStringLiteral("contentType"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::spotlightContentType()
{
    const Value type = _metadataValue(QStringLiteral("kMDItemContentType"));
    // The metadata value can be null or of another type; both give an empty text here.
    return _wrapString(type.isString() ? type.toString() : QString(), QStringLiteral("spotlightContentType"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::kindCategoryString()
{
    const QString category = ComVantorel_FerloCommon::ferloKindForTypeTree(contentTypes()->strings());
    // kind() is called only if the type tree fits no category, which saves its lookups in the
    // other case.
    return _wrapString(category.isEmpty() ? kind()->stringValue() : category, QStringLiteral("kindCategoryString"));
}

// ---------------------------------------------------------------- download source

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::sources()
{
    // Nothing is kept: each call reads the annotations again and perhaps the browser histories.
    return _wrapArray(downloadSources(path()), QStringLiteral("sources"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::source()
{
    return _wrapString(ComVantorel_FerloSourceDomain::source(sources()->strings()), QStringLiteral("source"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::sourceDomain()
{
    const std::optional<QString> domain = ComVantorel_FerloSourceDomain::sourceDomain(sources()->strings());
    // No domain becomes an empty text, and baseSourceDomain() passes that on like any other
    // domain.
    return _wrapString(domain.value_or(QString()), QStringLiteral("sourceDomain"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::baseSourceDomain()
{
    const QString domain = sourceDomain()->stringValue();
    return _wrapString(ComVantorel_FerloSourceDomain::registrableDomain(domain), QStringLiteral("baseSourceDomain"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::coreSourceDomain()
{
    // The domains build on each other: this calls baseSourceDomain(), which calls sourceDomain(),
    // which calls sources(). One read here therefore costs a full search for the sources.
    const QString domain = baseSourceDomain()->stringValue();
    return _wrapString(ComVantorel_FerloSourceDomain::coreDomain(domain), QStringLiteral("coreSourceDomain"));
}

// ---------------------------------------------------------------- attribute proxies

std::shared_ptr<ComVantorel_FerloFileSizeProxy> ComVantorel_FerloFileData::sizeObject()
{
    // The proxy gets a weak pointer because the item keeps the proxy. A shared pointer back would
    // form a cycle, and neither would ever be freed.
    const std::weak_ptr<ComVantorel_FerloFileData> me = weakSelf();
    // Held over both the test and the making, so that threads asking at the same time get the same
    // proxy.
    std::lock_guard lock(cacheMutex_);
    if (!cachedSizeProxy_)
        cachedSizeProxy_ = std::make_shared<ComVantorel_FerloFileSizeProxy>(me);
    return cachedSizeProxy_;
}

std::shared_ptr<ComVantorel_FerloFileContentTypeProxy> ComVantorel_FerloFileData::typeObject()
{
    // Makes a new proxy on each call, unlike sizeObject(), so two reads give two objects.
    // textContent() and currentDateProxy() do the same.
    return std::make_shared<ComVantorel_FerloFileContentTypeProxy>(weakSelf());
}

std::shared_ptr<ComVantorel_FerloTextContentProxy> ComVantorel_FerloFileData::textContent()
{
    return std::make_shared<ComVantorel_FerloTextContentProxy>(weakSelf());
}

std::shared_ptr<ComVantorel_FerloCurrentDateProxy> ComVantorel_FerloFileData::currentDateProxy()
{
    return std::make_shared<ComVantorel_FerloCurrentDateProxy>(weakSelf());
}
