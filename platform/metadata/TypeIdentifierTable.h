#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// The one table of the uniform type identifiers we know: for each, the
// identifiers it directly conforms to, the MIME types that stand for it (the
// first preferred; none for abstract types such as "public.image") and, for
// abstract types, the kind name shown to the user. Everything about types
// outside the table is derived from the shared MIME database (UniformTypes).
//
// A MIME type belongs to at most one identifier, so the mapping works both
// ways; MIME names are matched by their canonical name, so aliases ("text/xml")
// find the identifier of their type ("public.xml").
class TypeIdentifierTable {
public:
    struct Entry {
        QString identifier;
        QStringList conformsTo;
        QStringList mimeTypes;
        QString description;
    };

    static const TypeIdentifierTable& shared();

    const QList<Entry>& entries() const { return entries_; }
    const Entry* entry(const QString& identifier) const;
    // The identifier whose row lists `mimeType` (any alias of it), or "".
    QString identifierForMimeType(const QString& mimeType) const;
    // The same for a name known to be canonical (as the MIME database answers
    // them), without asking the database again.
    QString identifierForCanonicalMimeType(const QString& mimeType) const { return byMimeType_.value(mimeType); }

    // The canonical name of a MIME type in the shared MIME database; a name the
    // database does not know is answered lowercased.
    static QString canonicalMimeType(const QString& name);

private:
    TypeIdentifierTable();

    QList<Entry> entries_;
    QHash<QString, qsizetype> byIdentifier_;
    QHash<QString, QString> byMimeType_;
};

} // namespace platform
