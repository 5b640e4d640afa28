#include "pemmet/SpotlightInfo.h"

#include "platform/core/ShortStringHash.h"
#include "platform/metadata/MetadataReader.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace {

using Info = ComVantorel_PemmetSpotlightInfo;
using Type = Info::Type;

struct Row {
    const char* name;
    const char* displayName;
    const char* description;
    Type type;
    bool multivalued;
};

// The texts are marked for translation under the class's name.
#define ROW(name, display, description, type, multi)                                                    \
    {                                                                                                    \
        name, QT_TRANSLATE_NOOP("ComVantorel_PemmetSpotlightInfo", display),                             \
            QT_TRANSLATE_NOOP("ComVantorel_PemmetSpotlightInfo", description), Type::type, multi         \
    }

// clang-format off
const Row rows[] = {
    // The item in the file system.
    ROW("kMDItemFSName", "File name", "Name of the file in the file system", String, false),
    ROW("kMDItemDisplayName", "Display name", "Name of the item as it is shown to the user", String, false),
    ROW("kMDItemPath", "Path", "Complete path to the item", String, false),
    ROW("kMDItemFSSize", "File size", "Size of the file's contents in bytes", Number, false),
    ROW("kMDItemLogicalSize", "Logical size", "Size of the file's contents in bytes", Number, false),
    ROW("kMDItemPhysicalSize", "Physical size", "Space the file takes on disk in bytes", Number, false),
    ROW("kMDItemFSCreationDate", "Created", "Date the file was created", Date, false),
    ROW("kMDItemFSContentChangeDate", "File modified", "Date the file's contents last changed", Date, false),
    ROW("kMDItemContentCreationDate", "Content created", "Date the content was created, such as the moment a photo was taken", Date, false),
    ROW("kMDItemContentModificationDate", "Content modified", "Date the content last changed", Date, false),
    ROW("kMDItemAttributeChangeDate", "Attributes changed", "Date any attribute of the file last changed", Date, false),
    ROW("kMDItemLastUsedDate", "Last opened", "Date the file was last opened", Date, false),
    ROW("kMDItemFSOwnerUserID", "Owner ID", "User ID of the file's owner", Number, false),
    ROW("kMDItemFSOwnerGroupID", "Group ID", "Group ID of the file's group", Number, false),
    ROW("kMDItemFSInvisible", "Invisible", "Whether the file is hidden from view", Boolean, false),
    ROW("kMDItemFSIsExtensionHidden", "Extension hidden", "Whether the file's extension is hidden", Boolean, false),
    // What the user noted about the item.
    ROW("kMDItemUserTags", "Tags", "Tags given to the file", String, true),
    ROW("kMDItemFinderComment", "Comment", "Comment the user wrote about the file", String, false),
    ROW("kMDItemWhereFroms", "Where from", "Where the file was downloaded from", String, true),
    ROW("kMDItemFSLabel", "Label", "Number of the file's colour label (0 for none)", Number, false),
    // Its type.
    ROW("kMDItemContentType", "Content type", "Type identifier of the file's content", String, false),
    ROW("kMDItemContentTypeTree", "Content type tree", "The content type and every type it belongs to", String, true),
    ROW("kMDItemKind", "Kind", "Kind of document, as shown to the user", String, false),
    // What documents, pictures and recordings say of themselves.
    ROW("kMDItemTitle", "Title", "Title of the document or recording", String, false),
    ROW("kMDItemAuthors", "Authors", "Authors, artists or photographers of the content", String, true),
    ROW("kMDItemDescription", "Description", "Description or subject of the content", String, false),
    ROW("kMDItemKeywords", "Keywords", "Keywords that describe the content", String, true),
    ROW("kMDItemCreator", "Creator", "Application that created the content", String, false),
    ROW("kMDItemCopyright", "Copyright", "Copyright notice of the content", String, false),
    ROW("kMDItemComment", "Content comment", "Comment stored in the content itself", String, false),
    // Documents.
    ROW("kMDItemNumberOfPages", "Pages", "Number of pages of the document", Number, false),
    ROW("kMDItemPageWidth", "Page width", "Width of the document's first page in points", Number, false),
    ROW("kMDItemPageHeight", "Page height", "Height of the document's first page in points", Number, false),
    ROW("kMDItemEncodingApplications", "Encoding software", "Software that produced the document file", String, true),
    ROW("kMDItemVersion", "Version", "Version of the document's format", String, false),
    ROW("kMDItemSecurityMethod", "Security method", "How the document is protected", String, false),
    // Pictures.
    ROW("kMDItemPixelWidth", "Pixel width", "Width of the image in pixels", Number, false),
    ROW("kMDItemPixelHeight", "Pixel height", "Height of the image in pixels", Number, false),
    ROW("kMDItemPixelCount", "Pixel count", "Number of pixels of the image", Number, false),
    ROW("kMDItemOrientation", "Orientation", "Orientation of the image: 0 landscape, 1 portrait", Number, false),
    ROW("kMDItemAcquisitionMake", "Device make", "Maker of the camera or scanner", String, false),
    ROW("kMDItemAcquisitionModel", "Device model", "Model of the camera or scanner", String, false),
    ROW("kMDItemLensModel", "Lens model", "Lens the photo was taken with", String, false),
    ROW("kMDItemExposureTimeSeconds", "Exposure time", "Exposure time of the photo in seconds", Number, false),
    ROW("kMDItemFNumber", "F number", "Aperture of the photo as an f-number", Number, false),
    ROW("kMDItemFocalLength", "Focal length", "Focal length of the lens in millimetres", Number, false),
    ROW("kMDItemISOSpeed", "ISO speed", "ISO speed of the photo", Number, false),
    ROW("kMDItemFlashOnOff", "Flash", "Whether the flash fired", Boolean, false),
    ROW("kMDItemLatitude", "Latitude", "Latitude where the photo was taken, in degrees", Number, false),
    ROW("kMDItemLongitude", "Longitude", "Longitude where the photo was taken, in degrees", Number, false),
    ROW("kMDItemAltitude", "Altitude", "Altitude where the photo was taken, in metres", Number, false),
    // Recordings.
    ROW("kMDItemDurationSeconds", "Duration", "Length of the recording in seconds", Number, false),
    ROW("kMDItemAudioBitRate", "Audio bit rate", "Bit rate of the audio in bits per second", Number, false),
    ROW("kMDItemAudioSampleRate", "Sample rate", "Sample rate of the audio in hertz", Number, false),
    ROW("kMDItemAudioChannelCount", "Audio channels", "Number of audio channels", Number, false),
    ROW("kMDItemAlbum", "Album", "Album the recording belongs to", String, false),
    ROW("kMDItemMusicalGenre", "Genre", "Musical genre of the recording", String, false),
    ROW("kMDItemComposer", "Composer", "Composer of the music", String, false),
    ROW("kMDItemRecordingYear", "Year recorded", "Year the recording was made", Number, false),
    ROW("kMDItemAudioTrackNumber", "Track number", "Number of the track on its album", Number, false),
};
// clang-format on

#undef ROW

QString translated(const char* text)
{
    return QCoreApplication::translate("ComVantorel_PemmetSpotlightInfo", text);
}

// Asked for every attribute of every file a listing reads.
using Catalogue = std::unordered_map<QString, std::shared_ptr<const Info>, platform::ShortStringHash>;

const Catalogue& catalogue()
{
    static const Catalogue infos = [] {
        Catalogue byName;
        for (const Row& row : rows) {
            byName.emplace(QLatin1String(row.name),
                           std::make_shared<const Info>(QLatin1String(row.name), translated(row.displayName),
                                                        translated(row.description), row.type, row.multivalued));
        }
        return byName;
    }();
    return infos;
}

bool catalogued(const QString& name)
{
    return catalogue().count(name) != 0;
}

} // namespace

ComVantorel_PemmetSpotlightInfo::ComVantorel_PemmetSpotlightInfo(QString name, QString displayName,
                                                                 QString displayDescription, Type type,
                                                                 bool isMultivalued)
    : name_(std::move(name))
    , displayName_(std::move(displayName))
    , displayDescription_(std::move(displayDescription))
    , type_(type)
    , isMultivalued_(isMultivalued)
{
}

std::shared_ptr<const ComVantorel_PemmetSpotlightInfo>
ComVantorel_PemmetSpotlightInfo::initBuiltInAttribute(const QString& name, const QString& displayName,
                                                      const QString& displayDescription, Type type, bool isMultivalued)
{
    return std::make_shared<const ComVantorel_PemmetSpotlightInfo>(name, displayName, displayDescription, type,
                                                                   isMultivalued);
}

QStringList ComVantorel_PemmetSpotlightInfo::spotlightAttributes()
{
    static const QStringList names = [] {
        QStringList all;
        for (const auto& entry : catalogue())
            all.append(entry.first);
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

std::shared_ptr<const ComVantorel_PemmetSpotlightInfo>
ComVantorel_PemmetSpotlightInfo::infoForSpotlightAttribute(const QString& name)
{
    const auto found = catalogue().find(name);
    return found == catalogue().end() ? nullptr : found->second;
}

QString ComVantorel_PemmetSpotlightInfo::displayNameForAttribute(const QString& name)
{
    const std::shared_ptr<const Info> info = infoForSpotlightAttribute(name);
    return info ? info->displayName() : QString();
}

std::optional<QStringList> ComVantorel_PemmetSpotlightInfo::attributeNamesForFile(platform::MetadataReader& reader,
                                                                                 platform::Error* error)
{
    std::optional<QStringList> names = reader.attributeNames(error);
    if (names)
        names->removeIf([](const QString& name) { return !catalogued(name); });
    return names;
}

std::optional<QStringList> ComVantorel_PemmetSpotlightInfo::attributeNamesForFile(const QString& path,
                                                                                 platform::Error* error)
{
    platform::MetadataReader reader(path);
    return attributeNamesForFile(reader, error);
}

platform::Value ComVantorel_PemmetSpotlightInfo::valueForAttribute(const QString& name,
                                                                  platform::MetadataReader& reader,
                                                                  platform::Error* error)
{
    if (!catalogued(name))
        return {};
    return reader.value(name, error);
}

platform::Value ComVantorel_PemmetSpotlightInfo::valueForAttribute(const QString& name, const QString& path,
                                                                  platform::Error* error)
{
    platform::MetadataReader reader(path);
    return valueForAttribute(name, reader, error);
}
