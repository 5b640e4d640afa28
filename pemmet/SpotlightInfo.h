#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
class MetadataReader;
}

// The catalogue of metadata attributes ("kMDItemFSSize", "kMDItemAuthors",
// ...) that rules may name after "ferlospot:": for each, a display name and
// a description for the user (both translatable), the type of its values
// and whether it holds a list of them. The catalogue lists exactly the
// attributes that platform::MetadataReader reads, so every name offered to
// the user can have a value.
//
// An info object is immutable and shared. The same class describes the
// built-in attributes that the file data adds of its own
// (initBuiltInAttribute).
class ComVantorel_PemmetSpotlightInfo {
public:
    // The type of one value; a multi-valued attribute holds a list of them.
    // The numbers are stable: callers log them.
    enum class Type : unsigned long { String = 1, Number = 2, Boolean = 3, Date = 4 };

    ComVantorel_PemmetSpotlightInfo(QString name, QString displayName, QString displayDescription, Type type,
                                    bool isMultivalued);
    static std::shared_ptr<const ComVantorel_PemmetSpotlightInfo>
    initBuiltInAttribute(const QString& name, const QString& displayName, const QString& displayDescription,
                         Type type, bool isMultivalued);

    const QString& name() const { return name_; }
    const QString& displayName() const { return displayName_; }
    const QString& displayDescription() const { return displayDescription_; }
    Type type() const { return type_; }
    bool isMultivalued() const { return isMultivalued_; }

    // Every attribute name of the catalogue, sorted.
    static QStringList spotlightAttributes();
    // The description of attribute `name`, or none for a name the catalogue
    // does not hold.
    static std::shared_ptr<const ComVantorel_PemmetSpotlightInfo> infoForSpotlightAttribute(const QString& name);
    // Its display name, or "" for a name the catalogue does not hold.
    static QString displayNameForAttribute(const QString& name);

    // The attributes a file has values for, sorted; none with *error when
    // the file cannot be examined. A reader keeps what it has read, so
    // callers asking several questions about one file pass the same reader.
    static std::optional<QStringList> attributeNamesForFile(platform::MetadataReader& reader, platform::Error* error);
    static std::optional<QStringList> attributeNamesForFile(const QString& path, platform::Error* error);

    // The value of attribute `name` for a file (see MetadataReader::value):
    // null when the file has none or the catalogue does not hold the name.
    static platform::Value valueForAttribute(const QString& name, platform::MetadataReader& reader,
                                             platform::Error* error);
    static platform::Value valueForAttribute(const QString& name, const QString& path, platform::Error* error);

private:
    QString name_;
    QString displayName_;
    QString displayDescription_;
    Type type_;
    bool isMultivalued_;
};
