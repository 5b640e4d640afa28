#include "platform/metadata/MetadataReader.h"

#include "platform/files/FileAnnotations.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using ferlotest::MediaFixtures;

namespace {

struct Expected {
    const char* name;
    Value value;
};

Array strings(const QStringList& list)
{
    Array array;
    for (const QString& s : list)
        array.append(s);
    return array;
}

Date localDate(int y, int mo, int d, int h, int mi, int s)
{
    return Date::fromUnixTime(double(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch()));
}

Date utcDate(int y, int mo, int d, int h, int mi, int s)
{
    return Date::fromUnixTime(double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch()));
}

// Sets access and modification times (seconds since 1970).
void setTimes(const QString& path, time_t accessed, time_t modified)
{
    const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

time_t accessTime(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_atime;
}

class MetadataReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(MediaFixtures::writeFile(path, bytes));
        return path;
    }

    QString photo()
    {
        const QString path = write(QStringLiteral("photo.jpg"), MediaFixtures::jpeg(16, 8));
        EXPECT_TRUE(MediaFixtures::setImageMetadata(path, {
            {"Exif.Image.Make", "Canon"},
            {"Exif.Image.Model", "EOS 5D"},
            {"Exif.Image.Orientation", "6"},
            {"Exif.Image.Artist", "Ann Example"},
            {"Exif.Image.Software", "Darkroom 3"},
            {"Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"},
            {"Exif.Photo.ExposureTime", "1/125"},
            {"Exif.Photo.FNumber", "28/10"},
            {"Exif.Photo.FocalLength", "50/1"},
            {"Exif.Photo.ISOSpeedRatings", "200"},
            {"Exif.Photo.Flash", "9"},
            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
            {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
            {"Exif.GPSInfo.GPSLongitudeRef", "W"},
            {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 36/1"},
            {"Exif.GPSInfo.GPSAltitudeRef", "1"},
            {"Exif.GPSInfo.GPSAltitude", "12/1"},
            {"Iptc.Application2.Keywords", "holiday"},
            {"Iptc.Application2.Keywords", "beach"},
            {"Xmp.dc.subject", "beach"},
            {"Xmp.dc.subject", "sunset"},
        }));
        return path;
    }

    static void expectValues(MetadataReader& reader, const std::vector<Expected>& table)
    {
        for (const Expected& row : table) {
            Error error;
            const Value actual = reader.value(QLatin1String(row.name), &error);
            EXPECT_FALSE(error.isSet()) << row.name << ": " << qPrintable(error.toString());
            EXPECT_TRUE(actual.isEqual(row.value) && actual.type() == row.value.type())
                << row.name << ": " << qPrintable(actual.description()) << " is not "
                << qPrintable(row.value.description());
        }
    }

    static void expectNoValues(MetadataReader& reader, const QStringList& names)
    {
        for (const QString& name : names) {
            Error error;
            EXPECT_TRUE(reader.value(name, &error).isNull()) << qPrintable(name);
            EXPECT_FALSE(error.isSet()) << qPrintable(name);
        }
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MetadataReaderTest, TextFileHasFileSystemAnnotationAndTypeAttributes)
{
    const QString path = write(QStringLiteral("notes.txt"), "hello, world\n");
    ASSERT_TRUE(FileAnnotations::setTags(path, {"Work", "Urgent"}, nullptr));
    ASSERT_TRUE(FileAnnotations::setComment(path, QStringLiteral("Read me first"), nullptr));
    ASSERT_TRUE(FileAnnotations::setOriginUrl(path, QStringLiteral("https://example.org/notes.txt"), nullptr));
    ASSERT_TRUE(FileAnnotations::setReferrerUrl(path, QStringLiteral("https://example.org/"), nullptr));
    ASSERT_TRUE(FileAnnotations::setLabel(path, 3, nullptr));
    setTimes(path, 1600000000, 1500000000);

    MetadataReader reader(path);
    expectValues(reader, {
        {"kMDItemFSName", "notes.txt"},
        {"kMDItemDisplayName", "notes.txt"},
        {"kMDItemPath", QDir::cleanPath(path)},
        {"kMDItemFSSize", 13},
        {"kMDItemLogicalSize", 13},
        {"kMDItemFSContentChangeDate", Date::fromUnixTime(1500000000)},
        {"kMDItemContentModificationDate", Date::fromUnixTime(1500000000)},
        {"kMDItemLastUsedDate", Date::fromUnixTime(1600000000)},
        {"kMDItemFSOwnerUserID", qint64(::getuid())},
        {"kMDItemFSOwnerGroupID", qint64(::getgid())},
        {"kMDItemFSInvisible", false},
        {"kMDItemFSIsExtensionHidden", false},
        {"kMDItemUserTags", strings({"Work", "Urgent"})},
        {"kMDItemFinderComment", "Read me first"},
        {"kMDItemWhereFroms", strings({"https://example.org/notes.txt", "https://example.org/"})},
        {"kMDItemFSLabel", 3},
        {"kMDItemContentType", "public.plain-text"},
    });
    const Array tree = reader.value(QStringLiteral("kMDItemContentTypeTree")).toArray();
    EXPECT_EQ(tree.at(0).toString(), QStringLiteral("public.plain-text"));
    EXPECT_TRUE(tree.contains(Value("public.text")));
    EXPECT_FALSE(reader.value(QStringLiteral("kMDItemKind")).toString().isEmpty());
    // The file system of the tests records birth times; one made just now.
    const Date created = reader.value(QStringLiteral("kMDItemFSCreationDate")).toDate();
    EXPECT_LT(std::abs(created.toUnixTime() - double(::time(nullptr))), 600.0);
    EXPECT_EQ(reader.value(QStringLiteral("kMDItemContentCreationDate")).toDate(), created);
    expectNoValues(reader, {"kMDItemTitle", "kMDItemPixelWidth", "kMDItemNumberOfPages", "kMDItemNoSuchThing"});

    const std::optional<QStringList> names = reader.attributeNames(nullptr);
    ASSERT_TRUE(names);
    for (const char* name : {"kMDItemFSName", "kMDItemUserTags", "kMDItemKind", "kMDItemFSCreationDate"})
        EXPECT_TRUE(names->contains(QLatin1String(name))) << name;
    EXPECT_FALSE(names->contains(QStringLiteral("kMDItemTitle")));
    for (const QString& name : *names)
        EXPECT_FALSE(reader.value(name).isNull()) << qPrintable(name);
}

TEST_F(MetadataReaderTest, PlainItemsLackOptionalValues)
{
    // Nothing annotated: no tags, comment or sources; a hidden name; a folder has no size.
    const QString hidden = write(QStringLiteral(".profile"), "");
    MetadataReader file(hidden);
    expectValues(file, {{"kMDItemFSInvisible", true}, {"kMDItemFSSize", 0}, {"kMDItemFSLabel", 0}});
    expectNoValues(file, {"kMDItemUserTags", "kMDItemFinderComment", "kMDItemWhereFroms"});

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    MetadataReader folder(dir.filePath(QStringLiteral("folder")));
    expectValues(folder, {{"kMDItemContentType", "public.folder"}, {"kMDItemKind", "Folder"}});
    expectNoValues(folder, {"kMDItemFSSize", "kMDItemPhysicalSize"});
}

TEST_F(MetadataReaderTest, PhotoAttributesComeFromExif)
{
    MetadataReader reader(photo());
    expectValues(reader, {
        {"kMDItemContentType", "public.jpeg"},
        {"kMDItemPixelWidth", 16},
        {"kMDItemPixelHeight", 8},
        {"kMDItemPixelCount", 128},
        {"kMDItemOrientation", 1}, // 16 by 8, turned a quarter by orientation 6
        {"kMDItemAcquisitionMake", "Canon"},
        {"kMDItemAcquisitionModel", "EOS 5D"},
        {"kMDItemContentCreationDate", localDate(2019, 7, 4, 18, 30, 15)},
        {"kMDItemExposureTimeSeconds", 0.008},
        {"kMDItemFNumber", 2.8},
        {"kMDItemFocalLength", 50.0},
        {"kMDItemISOSpeed", 200},
        {"kMDItemFlashOnOff", true},
        {"kMDItemLatitude", 48.5},
        {"kMDItemLongitude", -2.26},
        {"kMDItemAltitude", -12.0},
        {"kMDItemAuthors", strings({"Ann Example"})},
        {"kMDItemCreator", "Darkroom 3"},
        {"kMDItemKeywords", strings({"holiday", "beach", "sunset"})},
    });
    // The file system's birth time stays available under its own name.
    EXPECT_FALSE(reader.value(QStringLiteral("kMDItemFSCreationDate")).isNull());
}

TEST_F(MetadataReaderTest, PhotoDateUsesRecordedOffsetOrDigitisedTime)
{
    const QString withOffset = write(QStringLiteral("offset.jpg"), MediaFixtures::jpeg(8, 8));
    ASSERT_TRUE(MediaFixtures::setImageMetadata(withOffset, {{"Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"},
                                                             {"Exif.Photo.OffsetTimeOriginal", "+02:00"}}));
    const QString digitised = write(QStringLiteral("scan.jpg"), MediaFixtures::jpeg(8, 8));
    ASSERT_TRUE(MediaFixtures::setImageMetadata(digitised, {{"Exif.Photo.DateTimeDigitized", "2001:02:03 04:05:06"}}));
    const QString zero = write(QStringLiteral("zero.jpg"), MediaFixtures::jpeg(8, 8));
    ASSERT_TRUE(MediaFixtures::setImageMetadata(zero, {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"},
                                                       {"Exif.Photo.DateTimeDigitized", "2001:02:03 04:05:06"}}));

    MetadataReader offsetReader(withOffset);
    MetadataReader digitisedReader(digitised);
    MetadataReader zeroReader(zero);
    expectValues(offsetReader, {{"kMDItemContentCreationDate", utcDate(2019, 7, 4, 16, 30, 15)},
                                {"kMDItemOrientation", 0}});
    expectValues(digitisedReader, {{"kMDItemContentCreationDate", localDate(2001, 2, 3, 4, 5, 6)}});
    // An original date that says "unknown" is no date, and the digitised one is not used instead.
    const Value fallback = zeroReader.value(QStringLiteral("kMDItemContentCreationDate"));
    EXPECT_EQ(fallback.toDate(), zeroReader.value(QStringLiteral("kMDItemFSCreationDate")).toDate());
}

TEST_F(MetadataReaderTest, DamagedImagesGiveNoImageValues)
{
    const QString good = photo();
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray tagged = file.readAll();
    const int exif = int(tagged.indexOf("Exif\0\0", 0));
    ASSERT_GT(exif, 0);
    QByteArray hugeSegment = tagged;
    hugeSegment[exif - 2] = char(0xFF); // the EXIF segment claims 65 kB more than the file holds
    hugeSegment[exif - 1] = char(0xF0);
    QByteArray badOffsets = tagged;
    for (int i = exif + 10; i < exif + 40 && i < badOffsets.size(); ++i)
        badOffsets[i] = char(0xEE); // IFD offsets and counts far outside the data

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.jpg", tagged.left(exif + 20)},
        {"header-only.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {"noise.jpg", QByteArray("\xFF\xD8", 2) + QByteArray(4096, char(0xA5))},
        {"huge-segment.jpg", hugeSegment},
        {"bad-offsets.jpg", badOffsets},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        MetadataReader reader(write(QLatin1String(damaged.name), damaged.bytes));
        expectNoValues(reader, {"kMDItemAcquisitionMake", "kMDItemLatitude", "kMDItemKeywords"});
        Error error;
        EXPECT_TRUE(reader.attributeNames(&error).has_value());
        EXPECT_EQ(reader.value(QStringLiteral("kMDItemFSName")).toString(), QLatin1String(damaged.name));
    }
}

TEST_F(MetadataReaderTest, PdfAttributesComeFromDocumentInformation)
{
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(MediaFixtures::writePdf(path, {"first", "second"},
                                        {"Annual Report", "Ann Example", "Figures of the year", "finance, 2023; plans",
                                         "Writer 7", "PDF Maker 2", 1700000000}));
    MetadataReader reader(path);
    expectValues(reader, {
        {"kMDItemContentType", "com.adobe.pdf"},
        {"kMDItemNumberOfPages", 2},
        {"kMDItemPageWidth", 612.0},
        {"kMDItemPageHeight", 792.0},
        {"kMDItemTitle", "Annual Report"},
        {"kMDItemAuthors", strings({"Ann Example"})},
        {"kMDItemDescription", "Figures of the year"},
        {"kMDItemKeywords", strings({"finance", "2023", "plans"})},
        {"kMDItemCreator", "Writer 7"},
        {"kMDItemEncodingApplications", strings({"PDF Maker 2"})},
        {"kMDItemSecurityMethod", "None"},
        {"kMDItemContentCreationDate", Date::fromUnixTime(1700000000)},
    });
    EXPECT_TRUE(reader.value(QStringLiteral("kMDItemVersion")).toString().startsWith(QLatin1String("1.")));
}

TEST_F(MetadataReaderTest, PdfBeyondTheBoundOrDamagedGivesNoPdfValues)
{
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(MediaFixtures::writePdf(path, {"one"}, {"Title", "", "", "", "", "", 0}));
    MetadataReader bounded(path, MetadataReader::Limits{100});
    expectNoValues(bounded, {"kMDItemNumberOfPages", "kMDItemTitle"});
    EXPECT_FALSE(bounded.value(QStringLiteral("kMDItemFSSize")).isNull());

    const QByteArray broken = QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog") + QByteArray(2000, '(');
    MetadataReader damaged(write(QStringLiteral("damaged.pdf"), broken));
    expectNoValues(damaged, {"kMDItemNumberOfPages", "kMDItemTitle", "kMDItemVersion"});
    EXPECT_EQ(damaged.value(QStringLiteral("kMDItemContentType")).toString(), QStringLiteral("com.adobe.pdf"));
}

TEST_F(MetadataReaderTest, AudioAttributesComeFromTags)
{
    const QString path = write(QStringLiteral("song.wav"), MediaFixtures::wav(8000, 1, 1500));
    ASSERT_TRUE(MediaFixtures::setAudioTag(path, {"Quiet Song", "The Silents", "Nothing at All", "Ambient",
                                                  "recorded at home", "Erik Satie", 2021, 7}));
    MetadataReader reader(path);
    expectValues(reader, {
        {"kMDItemDurationSeconds", 1.5},
        {"kMDItemAudioSampleRate", 8000},
        {"kMDItemAudioChannelCount", 1},
        {"kMDItemAudioBitRate", 128000},
        {"kMDItemTitle", "Quiet Song"},
        {"kMDItemAuthors", strings({"The Silents"})},
        {"kMDItemAlbum", "Nothing at All"},
        {"kMDItemMusicalGenre", "Ambient"},
        {"kMDItemComment", "recorded at home"},
        {"kMDItemComposer", "Erik Satie"},
        {"kMDItemRecordingYear", 2021},
        {"kMDItemAudioTrackNumber", 7},
    });

    // A RIFF header whose chunk sizes promise gigabytes.
    QByteArray hostile = MediaFixtures::wav(8000, 1, 10);
    hostile.replace(4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    hostile.replace(40, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
    MetadataReader damaged(write(QStringLiteral("hostile.wav"), hostile));
    expectNoValues(damaged, {"kMDItemTitle"});
    EXPECT_TRUE(damaged.attributeNames(nullptr).has_value());
}

TEST_F(MetadataReaderTest, ReadingLeavesTheAccessTimeAlone)
{
    // An access time older than the modification time is what relatime
    // refreshes on the next read.
    QStringList paths = {photo(), write(QStringLiteral("notes.txt"), "text\n"),
                         write(QStringLiteral("song.wav"), MediaFixtures::wav(8000, 1, 100))};
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(MediaFixtures::writePdf(pdf, {"one"}, {"Title", "", "", "", "", "", 0}));
    paths << pdf;
    for (const QString& path : paths) {
        setTimes(path, 1000000000, 1500000000);
        MetadataReader reader(path);
        ASSERT_TRUE(reader.attributeNames(nullptr).has_value());
        EXPECT_EQ(accessTime(path), 1000000000) << qPrintable(path);
        EXPECT_EQ(reader.value(QStringLiteral("kMDItemLastUsedDate")).toDate(), Date::fromUnixTime(1000000000));
    }
}

TEST_F(MetadataReaderTest, LinksAndSpecialFilesAreDescribedThemselves)
{
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(MediaFixtures::writePdf(pdf, {"one"}, {"Title", "", "", "", "", "", 0}));
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    ASSERT_EQ(::symlink(QFile::encodeName(pdf).constData(), QFile::encodeName(link).constData()), 0);
    MetadataReader linkReader(link);
    expectValues(linkReader, {{"kMDItemContentType", "public.symlink"},
                              {"kMDItemFSSize", qint64(QFile::encodeName(pdf).size())}});
    expectNoValues(linkReader, {"kMDItemNumberOfPages", "kMDItemTitle"});

    // A FIFO named like a document: examining it must neither block nor read it.
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    MetadataReader fifoReader(fifo);
    ASSERT_TRUE(fifoReader.attributeNames(nullptr).has_value());
    expectNoValues(fifoReader, {"kMDItemDurationSeconds"});
}

TEST_F(MetadataReaderTest, MissingItemsAreErrorsAndValuesAreKeptUntilReset)
{
    MetadataReader missing(dir.filePath(QStringLiteral("gone.txt")));
    Error error;
    EXPECT_TRUE(missing.value(QStringLiteral("kMDItemFSSize"), &error).isNull());
    EXPECT_EQ(error.code, ENOENT);
    Error titleError;
    EXPECT_TRUE(missing.value(QStringLiteral("kMDItemTitle"), &titleError).isNull());
    EXPECT_TRUE(titleError.isSet());
    Error namesError;
    EXPECT_FALSE(missing.attributeNames(&namesError).has_value());
    EXPECT_EQ(namesError.code, ENOENT);

    const QString path = write(QStringLiteral("notes.txt"), "text\n");
    MetadataReader reader(path);
    EXPECT_TRUE(reader.value(QStringLiteral("kMDItemUserTags")).isNull());
    ASSERT_TRUE(FileAnnotations::setTags(path, {"Later"}, nullptr));
    EXPECT_TRUE(reader.value(QStringLiteral("kMDItemUserTags")).isNull());
    reader.reset();
    EXPECT_TRUE(reader.value(QStringLiteral("kMDItemUserTags")).isEqual(strings({"Later"})));
}

TEST_F(MetadataReaderTest, KnownAttributesCoverEverySource)
{
    const QStringList& known = MetadataReader::knownAttributes();
    for (const char* name : {"kMDItemFSName", "kMDItemUserTags", "kMDItemContentTypeTree", "kMDItemPixelWidth",
                             "kMDItemDurationSeconds", "kMDItemNumberOfPages", "kMDItemLastUsedDate"})
        EXPECT_TRUE(known.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
    EXPECT_EQ(known.size(), QSet<QString>(known.begin(), known.end()).size());
}
