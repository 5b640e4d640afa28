#include "pemmet/SpotlightInfo.h"

#include "platform/files/FileAnnotations.h"
#include "platform/metadata/MetadataReader.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Info = ComVantorel_PemmetSpotlightInfo;
using ferlotest::MediaFixtures;

namespace {

bool valueHasType(const platform::Value& value, Info::Type type)
{
    switch (type) {
    case Info::Type::String:
        return value.isString();
    case Info::Type::Number:
        return value.isInteger() || value.isReal();
    case Info::Type::Boolean:
        return value.isBool();
    case Info::Type::Date:
        return value.isDate();
    }
    return false;
}

// One file of each kind the metadata layer reads, with as many attributes as
// their formats carry.
QStringList makeFixtures(const QTemporaryDir& dir)
{
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    EXPECT_TRUE(MediaFixtures::writeFile(text, "hello\n"));
    EXPECT_TRUE(platform::FileAnnotations::setTags(text, {"Work"}, nullptr));
    EXPECT_TRUE(platform::FileAnnotations::setComment(text, QStringLiteral("a comment"), nullptr));
    EXPECT_TRUE(platform::FileAnnotations::setOriginUrl(text, QStringLiteral("https://example.org/n"), nullptr));
    EXPECT_TRUE(platform::FileAnnotations::setLabel(text, 2, nullptr));

    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    EXPECT_TRUE(MediaFixtures::writeFile(photo, MediaFixtures::jpeg(8, 16)));
    EXPECT_TRUE(MediaFixtures::setImageMetadata(photo, {
        {"Exif.Image.Make", "Nikon"}, {"Exif.Image.Model", "D90"}, {"Exif.Image.Artist", "Bo"},
        {"Exif.Image.Copyright", "(c) Bo"}, {"Exif.Image.ImageDescription", "A lake"},
        {"Exif.Image.Software", "Editor"}, {"Exif.Photo.LensModel", "35mm"},
        {"Exif.Photo.DateTimeOriginal", "2020:01:02 03:04:05"}, {"Exif.Photo.ExposureTime", "1/60"},
        {"Exif.Photo.FNumber", "4/1"}, {"Exif.Photo.FocalLength", "35/1"}, {"Exif.Photo.ISOSpeedRatings", "400"},
        {"Exif.Photo.Flash", "0"}, {"Exif.GPSInfo.GPSLatitudeRef", "S"}, {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 0/1"},
        {"Exif.GPSInfo.GPSLongitudeRef", "E"}, {"Exif.GPSInfo.GPSLongitude", "151/1 12/1 0/1"},
        {"Exif.GPSInfo.GPSAltitudeRef", "0"}, {"Exif.GPSInfo.GPSAltitude", "58/1"},
        {"Iptc.Application2.Keywords", "lake"},
    }));

    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    EXPECT_TRUE(MediaFixtures::writePdf(pdf, {"page"}, {"T", "A", "S", "k1, k2", "C", "P", 1600000000}));

    const QString song = dir.filePath(QStringLiteral("song.wav"));
    EXPECT_TRUE(MediaFixtures::writeFile(song, MediaFixtures::wav(11025, 2, 200)));
    EXPECT_TRUE(MediaFixtures::setAudioTag(song, {"Song", "Singer", "Album", "Folk", "comment", "Writer", 1999, 3}));
    return {text, photo, pdf, song};
}

} // namespace

TEST(SpotlightInfoTest, CatalogueDescribesAttributes)
{
    const struct {
        const char* name;
        const char* displayName;
        Info::Type type;
        bool multivalued;
    } cases[] = {
        {"kMDItemPixelWidth", "Pixel width", Info::Type::Number, false},
        {"kMDItemAuthors", "Authors", Info::Type::String, true},
        {"kMDItemUserTags", "Tags", Info::Type::String, true},
        {"kMDItemWhereFroms", "Where from", Info::Type::String, true},
        {"kMDItemLastUsedDate", "Last opened", Info::Type::Date, false},
        {"kMDItemFlashOnOff", "Flash", Info::Type::Boolean, false},
        {"kMDItemFSIsExtensionHidden", "Extension hidden", Info::Type::Boolean, false},
        {"kMDItemKind", "Kind", Info::Type::String, false},
        {"kMDItemDurationSeconds", "Duration", Info::Type::Number, false},
    };
    for (const auto& row : cases) {
        const auto info = Info::infoForSpotlightAttribute(QLatin1String(row.name));
        ASSERT_TRUE(info) << row.name;
        EXPECT_EQ(info->name(), QLatin1String(row.name));
        EXPECT_EQ(info->displayName(), QLatin1String(row.displayName)) << row.name;
        EXPECT_EQ(info->type(), row.type) << row.name;
        EXPECT_EQ(info->isMultivalued(), row.multivalued) << row.name;
        EXPECT_EQ(Info::displayNameForAttribute(QLatin1String(row.name)), QLatin1String(row.displayName));
    }
    for (const char* unknown : {"kMDItemNoSuchThing", "", "kmditempixelwidth", "dateTaken"}) {
        EXPECT_FALSE(Info::infoForSpotlightAttribute(QLatin1String(unknown))) << unknown;
        EXPECT_TRUE(Info::displayNameForAttribute(QLatin1String(unknown)).isEmpty()) << unknown;
    }

    // The names offered are exactly those the metadata layer reads, each described.
    const QStringList names = Info::spotlightAttributes();
    EXPECT_EQ(names, platform::MetadataReader::knownAttributes());
    QSet<QString> displayNames;
    for (const QString& name : names) {
        const auto info = Info::infoForSpotlightAttribute(name);
        ASSERT_TRUE(info) << qPrintable(name);
        EXPECT_FALSE(info->displayName().isEmpty()) << qPrintable(name);
        EXPECT_FALSE(info->displayDescription().isEmpty()) << qPrintable(name);
        displayNames.insert(info->displayName());
    }
    EXPECT_EQ(displayNames.size(), names.size()) << "two attributes share a display name";
}

TEST(SpotlightInfoTest, BuiltInAttributesAreDescribedAlike)
{
    const auto info = Info::initBuiltInAttribute(QStringLiteral("dateTaken"), QStringLiteral("Date Taken (Ferlo)"),
                                                 QStringLiteral("Date when the photo was taken"), Info::Type::Date,
                                                 false);
    EXPECT_EQ(info->name(), QStringLiteral("dateTaken"));
    EXPECT_EQ(info->displayName(), QStringLiteral("Date Taken (Ferlo)"));
    EXPECT_EQ(info->displayDescription(), QStringLiteral("Date when the photo was taken"));
    EXPECT_EQ(info->type(), Info::Type::Date);
    EXPECT_FALSE(info->isMultivalued());
    EXPECT_FALSE(Info::infoForSpotlightAttribute(QStringLiteral("dateTaken"))); // not a catalogue entry
}

TEST(SpotlightInfoTest, FileValuesHaveTheCataloguedTypes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> seen;
    for (const QString& path : makeFixtures(dir)) {
        SCOPED_TRACE(qPrintable(path));
        platform::MetadataReader reader(path);
        platform::Error error;
        const std::optional<QStringList> names = Info::attributeNamesForFile(reader, &error);
        ASSERT_TRUE(names) << qPrintable(error.toString());
        for (const QString& name : *names) {
            const auto info = Info::infoForSpotlightAttribute(name);
            ASSERT_TRUE(info) << qPrintable(name);
            const platform::Value value = Info::valueForAttribute(name, reader, nullptr);
            if (info->isMultivalued()) {
                ASSERT_TRUE(value.isArray()) << qPrintable(name);
                EXPECT_FALSE(value.toArray().isEmpty()) << qPrintable(name);
                for (const platform::Value& element : value.toArray())
                    EXPECT_TRUE(valueHasType(element, info->type())) << qPrintable(name);
            } else {
                EXPECT_TRUE(valueHasType(value, info->type()))
                    << qPrintable(name) << " = " << qPrintable(value.description());
            }
            seen.insert(name);
        }
    }
    // Every catalogued attribute was checked on some fixture.
    for (const QString& name : Info::spotlightAttributes())
        EXPECT_TRUE(seen.contains(name)) << qPrintable(name) << " has no value in any fixture";
}

TEST(SpotlightInfoTest, ValuesByPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files = makeFixtures(dir);
    platform::Error error;
    EXPECT_EQ(Info::valueForAttribute(QStringLiteral("kMDItemPixelHeight"), files[1], &error).toInteger(), 16);
    EXPECT_FALSE(error.isSet());
    EXPECT_TRUE(Info::valueForAttribute(QStringLiteral("kMDItemUserTags"), files[0], nullptr)
                    .isEqual(platform::Array{"Work"}));
    EXPECT_TRUE(Info::attributeNamesForFile(files[3], nullptr)->contains(QStringLiteral("kMDItemAlbum")));

    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    platform::Error unknownError;
    EXPECT_TRUE(Info::valueForAttribute(QStringLiteral("kMDItemBogus"), missing, &unknownError).isNull());
    EXPECT_FALSE(unknownError.isSet());
    platform::Error missingError;
    EXPECT_TRUE(Info::valueForAttribute(QStringLiteral("kMDItemFSSize"), missing, &missingError).isNull());
    EXPECT_TRUE(missingError.isSet());
    EXPECT_FALSE(Info::attributeNamesForFile(missing, nullptr).has_value());
}
