#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Uniform type identifiers on top of the shared MIME database: the
// identifiers of TypeIdentifierTable, plus dynamic identifiers ("dyn.m" and
// the MIME name in lowercase base32, stable and reversible) for MIME types the
// table does not name.
//
// Conformance runs through both hierarchies: the table's own ("public.jpeg" is
// a "public.image") and MIME inheritance (a docx is an "application/zip", so
// "public.zip-archive"). Two MIME parents are not carried over: shared-mime-info
// marks interpreted scripts and JSON as "application/x-executable", and a
// script is not a program. A dynamic type conforms to the abstract type of its
// media type ("image/x-foo" is a "public.image") and, unless it is an "inode/"
// type, to "public.data".
class UniformTypes {
public:
    // The identifier for a MIME type (aliases included): the table's, else a
    // dynamic one; "" for an empty name.
    static QString identifierForMimeType(const QString& mimeType);
    // The MIME types of an identifier, preferred first; empty for abstract
    // and unknown identifiers.
    static QStringList mimeTypesForIdentifier(const QString& identifier);
    // The first of those that the MIME database knows, by its canonical name.
    static QString preferredMimeType(const QString& identifier);

    static bool isDynamic(const QString& identifier);
    static QString dynamicIdentifierForMimeType(const QString& mimeType);
    // The MIME name inside a dynamic identifier, or "" for any other text.
    static QString mimeTypeForDynamicIdentifier(const QString& identifier);

    // The identifier and every identifier it conforms to, nearest first, each
    // once (the content type tree). An unknown non-dynamic identifier answers
    // only itself. Where several distinct MIME types share an identifier
    // (desktop entries and AppImages are both application bundles), only the
    // MIME parents they all have count.
    static QStringList typeTree(const QString& identifier);
    // The tree of the identifier of `mimeType`, with the MIME parents of that
    // very type: an AppImage is a disk image, a desktop entry is text.
    static QStringList typeTreeForMimeType(const QString& mimeType);
    static bool conformsTo(const QString& identifier, const QString& other);

    // The identifiers of the MIME types that claim the file name extension
    // `extension` (with or without its leading "."), best match first; empty
    // when no type claims it.
    static QStringList identifiersForExtension(const QString& extension);

    // The kind name shown to the user: "Folder" and "Alias" for folders and
    // links, the table's name for abstract types, else the MIME type's comment
    // (localised by the MIME database); "" for unknown identifiers.
    static QString kindForIdentifier(const QString& identifier);

private:
    static QStringList directParents(const QString& identifier, const QString& ownMimeType);
    static QStringList treeFrom(const QString& identifier, const QString& ownMimeType);
};

} // namespace platform
