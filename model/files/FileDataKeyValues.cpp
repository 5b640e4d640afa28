// Reading an item's attributes by key: the table of every attribute a
// condition names, and the readers that keep a path or annotation answer
// until what it depends on changes.
#include "model/files/FileData.h"

#include "model/files/Array.h"
#include "model/files/CurrentDateProxy.h"
#include "model/files/Date.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/NumberProxy.h"
#include "model/files/String.h"
#include "model/files/TextContentProxy.h"
#include "platform/core/FerloException.h"

#include <algorithm>

using platform::Dictionary;
using platform::Value;

// The key is first made into a reader and then answered through it, so a read by name and a read
// by a held reader take the same path and follow the same rules on what is kept.
Value ComVantorel_FerloFileData::valueForKey(const QString& key)
{
    return valueForKey(attributeReader(key));
}

// Does the table search once and notes the getter and what its answer depends on. The reader is
// built without naming an item, so one reader serves the same key on many items.
ComVantorel_FerloFileAttributeReader ComVantorel_FerloFileData::attributeReader(const QString& key)
{
    using Reader = ComVantorel_FerloFileAttributeReader;
    const AttributeTable& table = attributeTable();
    const auto row = table.getters.find(key);
    // An unknown or prefixed key is no error yet. Its reader has a null getter, and valueForKey()
    // passes the key on to valueForUndefinedKey().
    if (row == table.getters.end())
        return Reader(key, nullptr, Reader::Basis::everything);
    // The lists hold getters rather than keys, so a row belongs to a list when the function
    // pointers are equal.
    const auto isOneOf = [&](const std::vector<AttributeGetter>& getters) {
        return std::find(getters.begin(), getters.end(), row->second) != getters.end();
    };
    // For example "tags" is found in annotationOnly and gets the annotations basis, while "size"
    // is in neither list and gets everything, which means it is never kept here.
    const Reader::Basis basis = isOneOf(table.pathOnly) ? Reader::Basis::path
        : isOneOf(table.annotationOnly)                 ? Reader::Basis::annotations
                                                        : Reader::Basis::everything;
    return Reader(key, row->second, basis);
}

Value ComVantorel_FerloFileData::valueForKey(const ComVantorel_FerloFileAttributeReader& reader)
{
    using Reader = ComVantorel_FerloFileAttributeReader;
    // This test must come first: a reader without a getter has the basis everything, and would
    // reach the call at the end with a null pointer.
    if (!reader.getter_)
        return valueForUndefinedKey(reader.key_);
    switch (reader.basis_) {
    case Reader::Basis::path: return keptAttribute(reader.getter_, pathAttributes_);
    case Reader::Basis::annotations: return keptAttribute(reader.getter_, annotationAttributes_);
    case Reader::Basis::everything: break;
    }
    // The answer may depend on the file itself, which can change between two reads, so the getter
    // is called each time.
    return reader.getter_(*this);
}

// Answers from the list when the getter has an entry there, else calls the getter and adds one.
// The table names six getters for the path and two for the annotations, so a linear search is
// enough.
Value ComVantorel_FerloFileData::keptAttribute(AttributeGetter getter, KeptAttributes& kept)
{
    // Searches the list as it stands at the moment of the call, so it may only be called with
    // cacheMutex_ held.
    const auto find = [&] { return std::find_if(kept.begin(), kept.end(),
                                                [&](const auto& entry) { return entry.first == getter; }); };
    {
        // The lock ends with this block. The getter then runs without it, so a slow read does not
        // hold up other threads, and a getter may take cacheMutex_ itself.
        std::lock_guard lock(cacheMutex_);
        const auto found = find();
        if (found != kept.end())
            return found->second;
    }
    // A getter that raises keeps nothing: the next read tries again.
    Value made = getter(*this);
    std::lock_guard lock(cacheMutex_);
    // A read racing with a change of path or annotations may keep the
    // older answer, as the file-system attributes may; the next change
    // drops it again.
    if (find() == kept.end())
        kept.emplace_back(getter, made);
    // Two threads that both miss both run the getter. The first to lock again stores its value,
    // the second returns its own without storing it, so a getter has one entry at most.
    return made;
}

Value ComVantorel_FerloFileData::valueForUndefinedKey(const QString& key)
{
    // The rest of the key starts again as a key of its own: "ferlobuiltin:dateTaken" is read as
    // "dateTaken". The rest is not checked against builtInAttributesDict(), so any key of the
    // table works behind the prefix.
    if (key.startsWith(builtInPrefix))
        return valueForKey(key.mid(builtInPrefix.size()));
    // The first prefix that matches decides, and its getter receives the key without the prefix.
    // These answers bypass keptAttribute().
    for (const auto& [prefix, getter] : attributeTable().prefixes) {
        if (key.startsWith(prefix))
            return getter(*this, key.mid(prefix.size()));
    }
    // An unknown key raises instead of giving a null value, because null is a proper answer of a
    // known key such as "lastError".
    throw platform::FerloException(undefinedKeyException,
                                   QStringLiteral("The file data has no attribute for the key %1.").arg(key));
}

// Knows the rows of the table only. A prefixed key gives false here although valueForKey() can
// read it.
bool ComVantorel_FerloFileData::hasAttributeKey(const QString& key)
{
    return attributeTable().getters.count(key) != 0;
}

QStringList ComVantorel_FerloFileData::attributeKeys()
{
    QStringList keys;
    for (const auto& row : attributeTable().getters)
        keys.append(row.first);
    // Sorted so that the order does not depend on how the table stores its rows.
    keys.sort();
    return keys;
}

// Every attribute a condition reads by key. A row names the member of the
// same name; the value is wrapped by the member itself.
#define FERLO_ATTRIBUTE(member) \
    {QStringLiteral(#member), [](ComVantorel_FerloFileData& file) -> Value { return Value(file.member()); }}

const ComVantorel_FerloFileData::AttributeTable& ComVantorel_FerloFileData::attributeTable()
{
    // Built on the first call. C++ lets one thread build a local static while others wait, and the
    // table is const afterwards, so reading it needs no lock.
    static const AttributeTable table = [] {
        AttributeTable t;
        // The rows written out in full have members that give plain values, which must be wrapped
        // or converted here. A new attribute needs only a row; it is then read afresh each time
        // unless a list below names it too.
        t.getters = {
            {QStringLiteral("path"),
             [](ComVantorel_FerloFileData& file) -> Value { return file._wrapString(file.path(), QStringLiteral("path")); }},
            {QStringLiteral("displayName"),
             [](ComVantorel_FerloFileData& file) -> Value {
                 return file._wrapString(file.displayName(), QStringLiteral("displayName"));
             }},
            {QStringLiteral("lastError"),
             [](ComVantorel_FerloFileData& file) -> Value {
                 const std::optional<platform::Error> error = file.lastError();
                 // No error gives a null value, not a dictionary with empty entries.
                 if (!error)
                     return Value();
                 return Dictionary{{RecordKeys::errorDomain, error->domain},
                                   {RecordKeys::errorCode, error->code},
                                   {RecordKeys::errorDescription, error->description}};
             }},
            FERLO_ATTRIBUTE(displayBasename),
            FERLO_ATTRIBUTE(displayExtension),
            FERLO_ATTRIBUTE(displaySmartExtension),
            FERLO_ATTRIBUTE(displayPath),
            FERLO_ATTRIBUTE(icon),
            FERLO_ATTRIBUTE(isDirectory),
            FERLO_ATTRIBUTE(isFolder),
            FERLO_ATTRIBUTE(isAlias),
            FERLO_ATTRIBUTE(exists),
            FERLO_ATTRIBUTE(name),
            FERLO_ATTRIBUTE(directory),
            FERLO_ATTRIBUTE(basename),
            FERLO_ATTRIBUTE(extension),
            FERLO_ATTRIBUTE(displayExtensions),
            FERLO_ATTRIBUTE(originalPath),
            FERLO_ATTRIBUTE(originalDirectory),
            FERLO_ATTRIBUTE(originalDirectoryName),
            FERLO_ATTRIBUTE(originalDirectoryRelativeToWatchedFolder),
            FERLO_ATTRIBUTE(watchedDirectory),
            FERLO_ATTRIBUTE(isWatchedDirectory),
            FERLO_ATTRIBUTE(fileType),
            FERLO_ATTRIBUTE(currentDate),
            FERLO_ATTRIBUTE(processTime),
            FERLO_ATTRIBUTE(creationDate),
            FERLO_ATTRIBUTE(modificationDate),
            FERLO_ATTRIBUTE(accessDate),
            FERLO_ATTRIBUTE(dateAdded),
            FERLO_ATTRIBUTE(dateMatched),
            FERLO_ATTRIBUTE(dateCreated),
            FERLO_ATTRIBUTE(dateModified),
            FERLO_ATTRIBUTE(dateAccessed),
            FERLO_ATTRIBUTE(today),
            FERLO_ATTRIBUTE(thisWeek),
            FERLO_ATTRIBUTE(thisMonth),
            FERLO_ATTRIBUTE(thisQuarter),
            FERLO_ATTRIBUTE(thisYear),
            FERLO_ATTRIBUTE(subitemCount),
            FERLO_ATTRIBUTE(size),
            FERLO_ATTRIBUTE(isEmpty),
            FERLO_ATTRIBUTE(isBusy),
            FERLO_ATTRIBUTE(isBSDLocked),
            FERLO_ATTRIBUTE(isFinderLocked),
            FERLO_ATTRIBUTE(isInvisible),
            FERLO_ATTRIBUTE(tags),
            FERLO_ATTRIBUTE(keywords),
            FERLO_ATTRIBUTE(finderComment),
            FERLO_ATTRIBUTE(labelColor),
            FERLO_ATTRIBUTE(pathSeparator),
            FERLO_ATTRIBUTE(subfolderLevel),
            FERLO_ATTRIBUTE(shellScript),
            FERLO_ATTRIBUTE(appleScript),
            FERLO_ATTRIBUTE(javaScript),
            FERLO_ATTRIBUTE(filesystemIdentifier),
            FERLO_ATTRIBUTE(isSmartFolder),
            FERLO_ATTRIBUTE(lastErrorTime),
            FERLO_ATTRIBUTE(lastErrorMessage),
            FERLO_ATTRIBUTE(allAttributes),
            FERLO_ATTRIBUTE(openMetaTags),
            FERLO_ATTRIBUTE(persistentCounterValue),
            FERLO_ATTRIBUTE(nonpersistentCounterValue),
            // Metadata, download source and the attribute proxies.
            FERLO_ATTRIBUTE(dateTaken),
            FERLO_ATTRIBUTE(kind),
            FERLO_ATTRIBUTE(kindCategoryString),
            FERLO_ATTRIBUTE(contentType),
            FERLO_ATTRIBUTE(contentTypes),
            FERLO_ATTRIBUTE(spotlightContentType),
            FERLO_ATTRIBUTE(sources),
            FERLO_ATTRIBUTE(source),
            FERLO_ATTRIBUTE(sourceDomain),
            FERLO_ATTRIBUTE(baseSourceDomain),
            FERLO_ATTRIBUTE(coreSourceDomain),
            FERLO_ATTRIBUTE(sizeObject),
            FERLO_ATTRIBUTE(typeObject),
            FERLO_ATTRIBUTE(textContent),
            FERLO_ATTRIBUTE(currentDateProxy),
        };
        // The built-in prefix has no row, since valueForUndefinedKey() handles it by leading back
        // to the ordinary keys.
        t.prefixes = {
            {spotlightPrefix,
             [](ComVantorel_FerloFileData& file, const QString& name) -> Value {
                 return file.spotlightValueForAttribute(name);
             }},
        };
        // Must follow the filling of getters: at() throws for a name without a row. Name only
        // attributes that follow from the path alone, as a kept answer does not notice a change in
        // the file's content or dates.
        for (const char* key : {"path", "displayName", "name", "basename", "extension", "directory"})
            t.pathOnly.push_back(t.getters.at(QLatin1String(key)));
        // The same rule for annotations. "finderComment" and "keywords" are not named, so their
        // getters run on each read.
        for (const char* key : {"tags", "labelColor"})
            t.annotationOnly.push_back(t.getters.at(QLatin1String(key)));
        return t;
    }();
    return table;
}

#undef FERLO_ATTRIBUTE

