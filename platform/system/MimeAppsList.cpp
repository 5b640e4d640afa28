#include "platform/system/MimeAppsList.h"

#include "platform/metadata/TypeIdentifierTable.h"


namespace platform {

MimeAppsList::MimeAppsList(const DesktopKeyFile& file, bool desktopSpecific) : desktopSpecific_(desktopSpecific)
{
    defaults_ = readGroup(file, QStringLiteral("Default Applications"));
    if (!desktopSpecific) {
        added_ = readGroup(file, QStringLiteral("Added Associations"));
        removed_ = readGroup(file, QStringLiteral("Removed Associations"));
    }
}

MimeAppsList::Table MimeAppsList::readGroup(const DesktopKeyFile& file, const QString& group)
{
    Table table;
    for (const QString& key : file.keys(group)) {
        if (key.contains(QLatin1Char('[')))
            continue; // a localised key means nothing here
        QStringList& ids = table[canonicalMimeType(key)];
        for (const QString& id : file.stringList(group, key)) {
            const QString trimmed = id.trimmed();
            if (!trimmed.isEmpty() && !ids.contains(trimmed))
                ids.append(trimmed);
        }
    }
    return table;
}

QStringList MimeAppsList::namedTypes() const
{
    QStringList types = defaults_.keys();
    for (auto it = added_.cbegin(); it != added_.cend(); ++it)
        if (!defaults_.contains(it.key()))
            types.append(it.key());
    return types;
}

QString MimeAppsList::canonicalMimeType(const QString& name)
{
    return TypeIdentifierTable::canonicalMimeType(name);
}

} // namespace platform
