#include "platform/metadata/UniformTypes.h"

#include "platform/metadata/TypeIdentifierTable.h"

#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstring>
#include <optional>

namespace platform {

namespace {

const QLatin1String dynamicPrefix("dyn.m");
constexpr char base32Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

QString base32(const QByteArray& bytes)
{
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            text.append(QLatin1Char(base32Alphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    if (bits > 0)
        text.append(QLatin1Char(base32Alphabet[(buffer << (5 - bits)) & 31]));
    return text;
}

// The bytes of a base32 text, or nothing when it is not one we could have made.
QByteArray unbase32(QStringView text, bool* ok)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    *ok = false;
    for (const QChar c : text) {
        const char* found = c.unicode() < 128 && c.unicode() != 0 ? std::strchr(base32Alphabet, char(c.unicode())) : nullptr;
        if (!found)
            return {};
        buffer = (buffer << 5) | quint32(found - base32Alphabet);
        bits += 5;
        if (bits >= 8) {
            bytes.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    *ok = bits < 5 && (buffer & ((1u << bits) - 1)) == 0;
    return bytes;
}

// MIME parents that say how a file can be run, not what it is.
bool isCarriedOver(const QString& ancestor)
{
    return ancestor != QLatin1String("application/x-executable");
}

// The abstract type of a MIME media type, for types outside the table.
QString mediaTypeParent(const QString& mimeType)
{
    static const QList<QPair<QLatin1String, QLatin1String>> media{
        {QLatin1String("image/"), QLatin1String("public.image")},
        {QLatin1String("audio/"), QLatin1String("public.audio")},
        {QLatin1String("video/"), QLatin1String("public.movie")},
        {QLatin1String("text/"), QLatin1String("public.text")},
        {QLatin1String("font/"), QLatin1String("public.font")},
        {QLatin1String("inode/"), QLatin1String("public.item")},
    };
    for (const auto& [prefix, identifier] : media)
        if (mimeType.startsWith(prefix))
            return identifier;
    return {};
}

void appendOnce(QStringList* list, const QString& value)
{
    if (!value.isEmpty() && !list->contains(value))
        list->append(value);
}

} // namespace

QString UniformTypes::identifierForMimeType(const QString& mimeType)
{
    if (mimeType.trimmed().isEmpty())
        return {};
    const QString identifier = TypeIdentifierTable::shared().identifierForMimeType(mimeType);
    return identifier.isEmpty() ? dynamicIdentifierForMimeType(mimeType) : identifier;
}

QStringList UniformTypes::mimeTypesForIdentifier(const QString& identifier)
{
    if (const TypeIdentifierTable::Entry* entry = TypeIdentifierTable::shared().entry(identifier))
        return entry->mimeTypes;
    const QString dynamic = mimeTypeForDynamicIdentifier(identifier);
    return dynamic.isEmpty() ? QStringList() : QStringList{dynamic};
}

QString UniformTypes::preferredMimeType(const QString& identifier)
{
    const QStringList names = mimeTypesForIdentifier(identifier);
    const QMimeDatabase database;
    for (const QString& name : names) {
        const QMimeType type = database.mimeTypeForName(name);
        if (type.isValid())
            return type.name();
    }
    return names.value(0);
}

bool UniformTypes::isDynamic(const QString& identifier)
{
    return !mimeTypeForDynamicIdentifier(identifier).isEmpty();
}

QString UniformTypes::dynamicIdentifierForMimeType(const QString& mimeType)
{
    const QString canonical = TypeIdentifierTable::canonicalMimeType(mimeType);
    return canonical.isEmpty() ? QString() : dynamicPrefix + base32(canonical.toUtf8());
}

QString UniformTypes::mimeTypeForDynamicIdentifier(const QString& identifier)
{
    if (!identifier.startsWith(dynamicPrefix) || identifier.size() == dynamicPrefix.size())
        return {};
    bool ok = false;
    const QByteArray bytes = unbase32(QStringView(identifier).mid(dynamicPrefix.size()), &ok);
    return ok ? QString::fromUtf8(bytes) : QString();
}

// The MIME ancestors of `mimeType` that say what a file is, by identifier.
static QStringList mimeParents(const QMimeDatabase& database, const QString& mimeType)
{
    QStringList parents;
    const QMimeType type = database.mimeTypeForName(mimeType);
    if (type.isValid())
        for (const QString& ancestor : type.allAncestors())
            if (isCarriedOver(ancestor))
                appendOnce(&parents, TypeIdentifierTable::shared().identifierForCanonicalMimeType(ancestor));
    return parents;
}

QStringList UniformTypes::directParents(const QString& identifier, const QString& ownMimeType)
{
    const TypeIdentifierTable& table = TypeIdentifierTable::shared();
    const QMimeDatabase database;
    const TypeIdentifierTable::Entry* entry = table.entry(identifier);
    const QString dynamicMimeType = entry ? QString() : mimeTypeForDynamicIdentifier(identifier);
    if (!entry && dynamicMimeType.isEmpty())
        return {};

    QStringList parents;
    if (entry)
        parents = entry->conformsTo;
    else
        appendOnce(&parents, table.identifierForMimeType(dynamicMimeType));

    if (!ownMimeType.isEmpty() || !entry) {
        for (const QString& parent : mimeParents(database, entry ? ownMimeType : dynamicMimeType))
            appendOnce(&parents, parent);
    } else {
        // Only what every MIME type of the row inherits holds for the identifier.
        std::optional<QStringList> common;
        for (const QString& name : entry->mimeTypes) {
            if (!database.mimeTypeForName(name).isValid())
                continue;
            const QStringList own = mimeParents(database, name);
            if (!common)
                common = own;
            else
                common->removeIf([&](const QString& p) { return !own.contains(p); });
        }
        for (const QString& parent : common.value_or(QStringList()))
            appendOnce(&parents, parent);
    }
    if (!entry) {
        appendOnce(&parents, mediaTypeParent(dynamicMimeType));
        if (!dynamicMimeType.startsWith(QLatin1String("inode/")))
            appendOnce(&parents, QStringLiteral("public.data"));
    }
    parents.removeAll(identifier);
    return parents;
}

QStringList UniformTypes::treeFrom(const QString& identifier, const QString& ownMimeType)
{
    if (identifier.isEmpty())
        return {};
    QStringList tree{identifier};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (const QString& parent : directParents(tree.at(i), i == 0 ? ownMimeType : QString()))
            appendOnce(&tree, parent);
    return tree;
}

QStringList UniformTypes::typeTree(const QString& identifier)
{
    return treeFrom(identifier, QString());
}

QStringList UniformTypes::typeTreeForMimeType(const QString& mimeType)
{
    return treeFrom(identifierForMimeType(mimeType), TypeIdentifierTable::canonicalMimeType(mimeType));
}

bool UniformTypes::conformsTo(const QString& identifier, const QString& other)
{
    if (identifier.isEmpty() || other.isEmpty())
        return false;
    if (typeTree(identifier).contains(other))
        return true;
    // A dynamic parent is reached through MIME inheritance alone.
    const QString otherMimeType = mimeTypeForDynamicIdentifier(other);
    if (otherMimeType.isEmpty())
        return false;
    const QMimeDatabase database;
    for (const QString& name : mimeTypesForIdentifier(identifier))
        if (database.mimeTypeForName(name).inherits(otherMimeType))
            return true;
    return false;
}

QStringList UniformTypes::identifiersForExtension(const QString& extension)
{
    QString bare = extension.trimmed();
    while (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    if (bare.isEmpty() || bare.contains(QLatin1Char('/')))
        return {};
    QStringList identifiers;
    for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + bare))
        appendOnce(&identifiers, identifierForMimeType(type.name()));
    return identifiers;
}

QString UniformTypes::kindForIdentifier(const QString& identifier)
{
    if (identifier == QLatin1String("public.folder") || identifier == QLatin1String("public.directory"))
        return QCoreApplication::translate("UniformTypes", "Folder");
    if (identifier == QLatin1String("public.symlink") || identifier == QLatin1String("com.apple.alias-file"))
        return QCoreApplication::translate("UniformTypes", "Alias");
    const TypeIdentifierTable::Entry* entry = TypeIdentifierTable::shared().entry(identifier);
    if (entry && !entry->description.isEmpty())
        return QCoreApplication::translate("UniformTypes", entry->description.toUtf8().constData());
    const QMimeType type = QMimeDatabase().mimeTypeForName(preferredMimeType(identifier));
    return type.isValid() ? type.comment() : QString();
}

} // namespace platform
