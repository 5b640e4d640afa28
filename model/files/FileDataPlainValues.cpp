// The attributes of ComVantorel_FerloFileData read without their wrappers:
// the display texts the wrapping getters give, and the plain read a format
// token makes of each item it renders, the comment a move carries, and the
// direct reads of the texts and dates that conditions compare.
#include "model/files/FileData.h"

#include "model/files/ValueWrapper.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileAnnotations.h"
#include "platform/predicates/InterfaceCast.h"

#include <array>
#include <utility>

using platform::Value;
using Reader = ComVantorel_FerloFileAttributeReader;

namespace {

// Display-name rule: the text after the last "."; none when there is no dot
// or the only one leads the name.
qsizetype displayExtensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}

} // namespace

QString ComVantorel_FerloFileData::displayBasenameText() const
{
    const QString shown = displayName();
    const qsizetype dot = displayExtensionDot(shown);
    return dot < 0 ? shown : shown.left(dot);
}

QString ComVantorel_FerloFileData::displayExtensionText() const
{
    const QString shown = displayName();
    const qsizetype dot = displayExtensionDot(shown);
    return dot < 0 ? QString(QLatin1String("")) : shown.mid(dot + 1);
}

QString ComVantorel_FerloFileData::displaySmartExtensionText() const
{
    const QString extension = displayExtensionText();
    return extension.isEmpty() ? extension : QLatin1Char('.') + extension;
}

Reader::Plain Reader::plainOf(const QString& key)
{
    static const std::array<std::pair<QLatin1String, Plain>, 10> keys = {{
        {QLatin1String("name"), Plain::name},
        {QLatin1String("displayName"), Plain::displayName},
        {QLatin1String("extension"), Plain::extension},
        {QLatin1String("displayBasename"), Plain::displayBasename},
        {QLatin1String("displayExtension"), Plain::displayExtension},
        {QLatin1String("displaySmartExtension"), Plain::displaySmartExtension},
        {QLatin1String("creationDate"), Plain::creationDate},
        {QLatin1String("dateCreated"), Plain::creationDate},
        {QLatin1String("modificationDate"), Plain::modificationDate},
        {QLatin1String("dateModified"), Plain::modificationDate},
    }};
    for (const auto& [name, plain] : keys)
        if (key == name)
            return plain;
    return Plain::none;
}

Value ComVantorel_FerloFileData::plainValueForKey(const Reader& reader)
{
    switch (reader.plain_) {
    case Reader::Plain::none: break;
    case Reader::Plain::name: return _lastPathComponent(path());
    case Reader::Plain::displayName: return displayName();
    case Reader::Plain::extension: return extensionText();
    case Reader::Plain::displayBasename: return displayBasenameText();
    case Reader::Plain::displayExtension: return displayExtensionText();
    case Reader::Plain::displaySmartExtension: return displaySmartExtensionText();
    case Reader::Plain::creationDate: return directDate(DirectAttribute::creationDate);
    case Reader::Plain::modificationDate: return directDate(DirectAttribute::modificationDate);
    }
    // The wrapper's class found by the remembered cast, as every read of
    // every item meets the same few classes.
    const Value value = valueForKey(reader);
    if (value.isObject()) {
        const platform::ObjectPtr held = value.toObject();
        if (const auto* wrapper = platform::interfaceOf<ComVantorel_FerloValueWrapper>(held.get()))
            return wrapper->plainValue();
    }
    return value;
}

std::optional<QStringView> ComVantorel_FerloFileData::plainText(const Reader& reader, QString& holder)
{
    switch (reader.plain_) {
    case Reader::Plain::name: return directText(DirectAttribute::name, holder);
    case Reader::Plain::displayName: return directText(DirectAttribute::displayName, holder);
    case Reader::Plain::extension: return directText(DirectAttribute::extension, holder);
    case Reader::Plain::displayBasename:
    case Reader::Plain::displayExtension:
    case Reader::Plain::displaySmartExtension: break;
    default: return std::nullopt;
    }
    // The display texts as displayBasenameText and its siblings cut them
    // from the display name; the smart extension is the display name from
    // its dot on, which holds the "." it begins with.
    const QStringView shown = directText(DirectAttribute::displayName, holder);
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    if (reader.plain_ == Reader::Plain::displayBasename)
        return dot > 0 ? shown.first(dot) : shown;
    if (dot <= 0 || dot == shown.size() - 1)
        return QStringView(u"");
    return reader.plain_ == Reader::Plain::displayExtension ? shown.mid(dot + 1) : shown.mid(dot);
}

std::optional<platform::Date> ComVantorel_FerloFileData::plainDate(const Reader& reader)
{
    switch (reader.plain_) {
    case Reader::Plain::creationDate: return directDate(DirectAttribute::creationDate);
    case Reader::Plain::modificationDate: return directDate(DirectAttribute::modificationDate);
    default: return std::nullopt;
    }
}

std::optional<QString> ComVantorel_FerloFileData::plainFinderComment()
{
    {
        std::lock_guard lock(cacheMutex_);
        if (cachedFinderComment_)
            return *cachedFinderComment_;
    }
    // One read of the one attribute, as FileAnnotations::comment reads it:
    // without the names listing of finderComment() (worth it for a
    // condition that reads several annotations, not for one), without a
    // wrapper, and naming the attribute without a copy of its name.
    using platform::FileAnnotations;
    const QByteArray name = QByteArray::fromRawData(FileAnnotations::commentAttribute,
                                                    qsizetype(std::size(FileAnnotations::commentAttribute) - 1));
    const std::optional<QByteArray> value = platform::ExtendedAttributes::valueOrEmpty(
        path(), name, nullptr, platform::ExtendedAttributes::Symlinks::DoNotFollow);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value).normalized(QString::NormalizationForm_D);
}

// ---------------------------------------------------------------- direct reads

ComVantorel_FerloFileData::DirectAttribute ComVantorel_FerloFileData::directAttribute(const QString& key)
{
    // The keys and their alternates are those of the plain reads; conditions
    // compare the texts and dates among them.
    using Plain = ComVantorel_FerloFileAttributeReader::Plain;
    switch (ComVantorel_FerloFileAttributeReader::plainOf(key)) {
    case Plain::name: return DirectAttribute::name;
    case Plain::displayName: return DirectAttribute::displayName;
    case Plain::extension: return DirectAttribute::extension;
    case Plain::creationDate: return DirectAttribute::creationDate;
    case Plain::modificationDate: return DirectAttribute::modificationDate;
    case Plain::none:
    case Plain::displayBasename:
    case Plain::displayExtension:
    case Plain::displaySmartExtension: break;
    }
    return DirectAttribute::none;
}

QStringView ComVantorel_FerloFileData::directText(DirectAttribute attribute, QString& holder)
{
    holder = path();
    QStringView text;
    if (attribute == DirectAttribute::extension) {
        QString cleaned;
        text = extensionOf(holder, &cleaned);
        if (!cleaned.isNull()) {
            holder = std::move(cleaned);
            text = holder;
        }
    } else {
        // As _lastPathComponent: "/" and a path without a slash are their own name.
        const qsizetype slash = holder.lastIndexOf(QLatin1Char('/'));
        text = slash < 0 || holder.size() == 1 ? QStringView(holder) : QStringView(holder).mid(slash + 1);
        // As displayName: a ":" is shown as "/" (only such a name is copied).
        if (attribute == DirectAttribute::displayName && text.contains(QLatin1Char(':'))) {
            holder = text.toString().replace(QLatin1Char(':'), QLatin1Char('/'));
            text = holder;
        }
    }
    // The getters answer an empty text, never a null one, and Qt's string
    // tests tell the two apart ("" begins with "", a null text does not).
    return text.isNull() ? QStringView(u"") : text;
}

platform::Date ComVantorel_FerloFileData::directDate(DirectAttribute attribute)
{
    const std::optional<platform::Date> date =
        attribute == DirectAttribute::creationDate ? knownCreationDate() : knownModificationDate();
    return date ? *date : platform::Date::distantPast();
}
