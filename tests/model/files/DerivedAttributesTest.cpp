// The attributes that need more than one read: metadata by name, the photo
// date, the kind family, and where a download came from.

#include "FileTreeFixture.h"

#include "model/files/Array.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/NumberProxy.h"
#include "model/files/SourceDomain.h"
#include "model/files/String.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/SpotlightInfo.h"
#include "platform/core/FerloException.h"
#include "platform/files/FileAnnotations.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <optional>

using FileData = ComVantorel_FerloFileData;
using platform::Date;
using platform::Value;

namespace {

Date localDate(int y, int mo, int d, int h, int mi, int s)
{
    return Date::fromUnixTime(double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch()));
}

Date utcDate(int y, int mo, int d, int h, int mi, int s)
{
    return Date::fromUnixTime(double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch()));
}

// A PNG picture (1x1 grey) with one "Creation Time" text chunk.
QByteArray pngWithCreationTime(const QByteArray& creationTime)
{
    auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    };
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(type + data), crc.data());
        return out + type + data + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(1, header.data());
    qToBigEndian<quint32>(1, header.data() + 4);
    header[8] = 8; // bit depth; colour type 0 (grey), no interlace
    const QByteArray image = qCompress(QByteArray(2, '\0')).mid(4); // filter byte and one pixel
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
        + chunk("tEXt", QByteArray("Creation Time") + '\0' + creationTime) + chunk("IDAT", image)
        + chunk("IEND", QByteArray());
}

// Runs SQL on a database file the test builds, as a browser would have.
void execSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

class DerivedAttributesTest : public FileTreeFixture {
protected:
    std::shared_ptr<FileData> file(const QString& path)
    {
        auto data = FileData::fileDataWithPath(path);
        data->setExecutionContext(platform::Dictionary{{FileData::ContextKeys::watchedDirectory, tree.root}});
        data->setFerloAttributes(platform::Dictionary());
        return data;
    }

    QString newFile(const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = tree.root + QLatin1Char('/') + name;
        EXPECT_TRUE(FileTree::writeFile(path, bytes));
        return path;
    }

    template <typename Call>
    void expectRaises(const QString& name, Call call)
    {
        try {
            call();
            ADD_FAILURE() << "no exception, expected " << name.toStdString();
        } catch (const platform::FerloException& e) {
            EXPECT_EQ(e.name(), name) << e.reason().toStdString();
        }
    }
};

struct SourceCase {
    const char* what;
    QStringList sources;
    QString source, domain, base, core;
};

} // namespace

TEST(SourceDomainTest, domainsOfSourceListsFromHostToCoreWord)
{
    const SourceCase cases[] = {
        {"the page comes last and names the domain",
         {"https://cdn.example.org/files/report.pdf", "https://www.example.org/reports.html"},
         "https://www.example.org/reports.html", "www.example.org", "example.org", "example"},
        {"a two-label public suffix", {"https://dl.shop.example.co.uk/a.zip"}, "https://dl.shop.example.co.uk/a.zip",
         "dl.shop.example.co.uk", "example.co.uk", "example"},
        {"letter case plays no part", {"HTTPS://Downloads.Example.COM/X.pdf"}, "HTTPS://Downloads.Example.COM/X.pdf",
         "downloads.example.com", "example.com", "example"},
        {"an internationalised name in its ASCII form", {"https://www.xn--bcher-kva.de/buch.pdf"},
         "https://www.xn--bcher-kva.de/buch.pdf", "www.bücher.de", "bücher.de", "bücher"},
        {"and in capitals of its own script", {"http://DL.BÜCHER.DE/x"}, "http://DL.BÜCHER.DE/x", "dl.bücher.de",
         "bücher.de", "bücher"},
        {"a name under a non-Latin suffix", {"https://files.example.公司.cn/x"}, "https://files.example.公司.cn/x",
         "files.example.公司.cn", "example.公司.cn", "example"},
        {"a private suffix from the list", {"https://someone.github.io/tool.tar.gz"},
         "https://someone.github.io/tool.tar.gz", "someone.github.io", "someone.github.io", "someone"},
        {"a local file before the page", {"file:///home/ann/report.pdf", "", "https://example.net/get"},
         "https://example.net/get", "example.net", "example.net", "example"},
        {"empty entries at the end are passed over", {"https://example.net/get", ""}, "https://example.net/get",
         "example.net", "example.net", "example"},
        {"a mail sender is the domain as it stands",
         {"Ann Smith <ann@Mail.Example.org>", "Re: the report", "message:%3C1234@mail.example.org%3E"},
         "message:%3C1234@mail.example.org%3E", "Ann Smith <ann@Mail.Example.org>", "Ann Smith <ann@Mail.Example.org>",
         "Ann Smith <ann@Mail"},
        {"a mail address alone", {"mailto:bob@example.com"}, "mailto:bob@example.com", "mailto:bob@example.com",
         "mailto:bob@example.com", "mailto:bob@example"},
        {"a user name in a web address is no mail", {"https://bob@files.example.com/x"},
         "https://bob@files.example.com/x", "files.example.com", "example.com", "example"},
        {"a host that is a public suffix itself", {"http://co.uk/x"}, "http://co.uk/x", "co.uk", "co.uk", "co"},
        {"a host under no known suffix", {"http://localhost:8080/file"}, "http://localhost:8080/file", "localhost",
         "localhost", "localhost"},
        {"an address by number", {"http://192.168.1.20:8080/f"}, "http://192.168.1.20:8080/f", "192.168.1.20",
         "192.168.1.20", "192"},
        {"no sources", {}, "", "", "", ""},
        {"a source without a host", {"just some words"}, "just some words", "", "", ""},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComVantorel_FerloSourceDomain::source(c.sources), c.source);
        const QString domain = ComVantorel_FerloSourceDomain::sourceDomain(c.sources).value_or(QString());
        EXPECT_EQ(domain, c.domain);
        const QString base = ComVantorel_FerloSourceDomain::registrableDomain(domain);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(ComVantorel_FerloSourceDomain::coreDomain(base), c.core);
    }
}

TEST_F(DerivedAttributesTest, downloadSourceAttributesFollowTheFilesAnnotations)
{
    struct Case {
        const char* what;
        QString origin, referrer;
        QStringList sources;
        QString source, domain, base, core;
    };
    const Case cases[] = {
        {"address and page", FileTree::originUrl, FileTree::referrerUrl, {FileTree::originUrl, FileTree::referrerUrl},
         FileTree::referrerUrl, "www.example.com", "example.com", "example"},
        {"an address alone, in capitals", "HTTPS://Files.Example.CO.UK/a.bin", "",
         {"HTTPS://Files.Example.CO.UK/a.bin"}, "HTTPS://Files.Example.CO.UK/a.bin", "files.example.co.uk",
         "example.co.uk", "example"},
        {"an internationalised page", "https://cdn.example.net/x.bin", "https://www.xn--bcher-kva.de/",
         {"https://cdn.example.net/x.bin", "https://www.xn--bcher-kva.de/"}, "https://www.xn--bcher-kva.de/",
         "www.bücher.de", "bücher.de", "bücher"},
        {"a page that is also the address is kept once, last", "https://example.org/f.zip",
         "https://example.org/f.zip", {"https://example.org/f.zip"}, "https://example.org/f.zip", "example.org",
         "example.org", "example"},
        {"no annotations", "", "", {}, "", "", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = newFile(QStringLiteral("download%1.bin").arg(++n));
        ASSERT_TRUE(platform::FileAnnotations::setOriginUrl(path, c.origin, nullptr));
        ASSERT_TRUE(platform::FileAnnotations::setReferrerUrl(path, c.referrer, nullptr));
        const auto data = file(path);
        EXPECT_EQ(data->sources()->strings(), c.sources);
        EXPECT_EQ(data->source()->stringValue(), c.source);
        EXPECT_EQ(data->sourceDomain()->stringValue(), c.domain);
        EXPECT_EQ(data->baseSourceDomain()->stringValue(), c.base);
        EXPECT_EQ(data->coreSourceDomain()->stringValue(), c.core);
        EXPECT_EQ(data->coreSourceDomain()->key(), QStringLiteral("coreSourceDomain"));
        EXPECT_EQ(data->sources()->key(), QStringLiteral("sources"));
    }
}

TEST_F(DerivedAttributesTest, downloadSourcesFallBackToTheBrowsersHistories)
{
    const QString fromFirefox = newFile(QStringLiteral("report.pdf"));
    const QString fromChrome = newFile(QStringLiteral("setup.run"));
    const QString annotated = newFile(QStringLiteral("both.zip"));
    ASSERT_TRUE(platform::FileAnnotations::setOriginUrl(annotated, QStringLiteral("https://annotated.example/b.zip"),
                                                         nullptr));

    // Firefox: the download annotation points at the file; the visit that led
    // to it came from the page.
    const QString firefox = home + QStringLiteral("/.mozilla/firefox");
    ASSERT_TRUE(SystemInfoFixture::writeFile(firefox + QStringLiteral("/profiles.ini"),
                                             "[Profile0]\nName=main\nIsRelative=1\nPath=p.default\nDefault=1\n"));
    ASSERT_TRUE(QDir().mkpath(firefox + QStringLiteral("/p.default")));
    auto fileUrl = [](const QString& path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
    execSql(firefox + QStringLiteral("/p.default/places.sqlite"),
            QStringLiteral(
                "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
                "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
                " visit_date INTEGER, visit_type INTEGER);"
                "CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);"
                "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id "
                "INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER "
                "DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);"
                "INSERT INTO moz_anno_attributes VALUES (1, 'downloads/destinationFileURI');"
                "INSERT INTO moz_places VALUES (1, 'https://Reports.Example.org/list.html', 'Reports'),"
                " (2, 'https://cdn.example.org/files/report.pdf', NULL), (3, 'https://firefox.example/b.zip', NULL);"
                "INSERT INTO moz_historyvisits VALUES (10, 0, 1, 1000, 1), (11, 10, 2, 1001, 7);"
                "INSERT INTO moz_annos (id, place_id, anno_attribute_id, content) VALUES (1, 2, 1, '%1'),"
                " (2, 3, 1, '%2');")
                .arg(fileUrl(fromFirefox), fileUrl(annotated)));

    // Chrome: the download's address chain and the tab it was started from.
    const QString chrome = base + QStringLiteral("/config/google-chrome/Default");
    ASSERT_TRUE(QDir().mkpath(chrome));
    execSql(chrome + QStringLiteral("/History"),
            QStringLiteral(
                "CREATE TABLE downloads (id INTEGER PRIMARY KEY, guid VARCHAR NOT NULL DEFAULT '',"
                " current_path LONGVARCHAR NOT NULL, target_path LONGVARCHAR NOT NULL,"
                " start_time INTEGER NOT NULL DEFAULT 0, referrer VARCHAR NOT NULL DEFAULT '',"
                " site_url VARCHAR NOT NULL DEFAULT '', tab_url VARCHAR NOT NULL DEFAULT '',"
                " tab_referrer_url VARCHAR NOT NULL DEFAULT '', mime_type VARCHAR(255) NOT NULL DEFAULT '');"
                "CREATE TABLE downloads_url_chains (id INTEGER NOT NULL, chain_index INTEGER NOT NULL,"
                " url LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index));"
                "INSERT INTO downloads (id, current_path, target_path, tab_url) VALUES"
                " (1, '%1', '%1', 'https://www.tools.example.co.uk/get');"
                "INSERT INTO downloads_url_chains VALUES (1, 0, 'https://example.com/download?id=7'),"
                " (1, 1, 'https://dl.example.com/setup.run');")
                .arg(fromChrome));

    const auto firefoxData = file(fromFirefox);
    EXPECT_EQ(firefoxData->sources()->strings(),
              (QStringList{"https://cdn.example.org/files/report.pdf", "https://Reports.Example.org/list.html"}));
    EXPECT_EQ(firefoxData->sourceDomain()->stringValue(), QStringLiteral("reports.example.org"));
    EXPECT_EQ(firefoxData->baseSourceDomain()->stringValue(), QStringLiteral("example.org"));

    const auto chromeData = file(fromChrome);
    EXPECT_EQ(chromeData->sources()->strings(),
              (QStringList{"https://example.com/download?id=7", "https://dl.example.com/setup.run",
                           "https://www.tools.example.co.uk/get"}));
    EXPECT_EQ(chromeData->source()->stringValue(), QStringLiteral("https://www.tools.example.co.uk/get"));
    EXPECT_EQ(chromeData->baseSourceDomain()->stringValue(), QStringLiteral("example.co.uk"));
    EXPECT_EQ(chromeData->coreSourceDomain()->stringValue(), QStringLiteral("example"));

    // What the file itself says wins over a history that knows it too.
    EXPECT_EQ(file(annotated)->sources()->strings(), QStringList{"https://annotated.example/b.zip"});
    EXPECT_TRUE(file(tree.plain)->sources()->strings().isEmpty());
}

TEST_F(DerivedAttributesTest, kindFamilyOverTheTree)
{
    struct Case {
        const char* what;
        QString path;
        QString category;
        QStringList typesIncluded;
        QString contentType;
    };
    const Case cases[] = {
        {"text", tree.plain, "Text", {"public.plain-text", "public.text", "public.content"}, "public.plain-text"},
        {"a PDF is a PDF before it is a document", tree.pdf, "PDF", {"com.adobe.pdf", "public.content"},
         "com.adobe.pdf"},
        {"a photo", tree.jpeg, "Image", {"public.jpeg", "public.image"}, "public.jpeg"},
        {"an archive", tree.zip, "Archive", {"public.zip-archive", "public.archive"}, "public.zip-archive"},
        {"a folder", tree.folder, "Folder", {"public.folder"}, "public.folder"},
        {"a link is an alias, though it has no metadata", tree.link, "Alias",
         {"public.symlink", "com.apple.alias-file"}, "public.symlink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = file(c.path);
        EXPECT_EQ(data->kindCategoryString()->stringValue(), c.category);
        const QStringList types = data->contentTypes()->strings();
        for (const QString& type : c.typesIncluded)
            EXPECT_TRUE(types.contains(type)) << type.toStdString() << " in " << types.join(' ').toStdString();
        EXPECT_EQ(types.first(), c.contentType);
        EXPECT_EQ(data->contentType()->stringValue(), c.contentType);
        EXPECT_FALSE(data->kind()->stringValue().isEmpty());
    }
    EXPECT_EQ(file(tree.folder)->kind()->stringValue(), QStringLiteral("Folder"));
    EXPECT_EQ(file(tree.link)->kind()->stringValue(), QStringLiteral("Alias"));
    EXPECT_EQ(file(tree.pdf)->spotlightContentType()->stringValue(), QStringLiteral("com.adobe.pdf"));
    // A link has no metadata item at all.
    EXPECT_EQ(file(tree.link)->spotlightContentType()->stringValue(), QString());

    // A type without a category of its own is named by its kind.
    const auto data = file(newFile(QStringLiteral("blob.unknownext"), QByteArray("\x01\x02\x03\xff", 4)));
    EXPECT_EQ(data->kindCategoryString()->stringValue(), data->kind()->stringValue());

    const QString gone = tree.root + QStringLiteral("/gone.txt");
    expectRaises(FileData::ruleEvaluationException, [&] { file(gone)->contentType(); });
    expectRaises(FileData::metadataException, [&] { file(gone)->kind(); });
    expectRaises(FileData::metadataException, [&] { file(gone)->contentTypes(); });
}

TEST_F(DerivedAttributesTest, metadataByNameComesWrappedByTypeOrAsTheTypedEmptyValue)
{
    const auto tagged = file(tree.tagged);
    const auto sources = std::dynamic_pointer_cast<ComVantorel_FerloArray>(
        tagged->spotlightValueForAttribute(QStringLiteral("kMDItemWhereFroms")).toObject());
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->strings(), (QStringList{FileTree::originUrl, FileTree::referrerUrl}));
    EXPECT_EQ(sources->key(), QStringLiteral("ferlospot:kMDItemWhereFroms"));

    const auto size = file(tree.plain)->spotlightValueForAttribute(QStringLiteral("kMDItemFSSize")).as<ComVantorel_FerloNumberProxy>();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->numberValue().toInteger(), 12);

    const auto title = file(tree.pdf)->spotlightValueForAttribute(QStringLiteral("kMDItemTitle")).as<ComVantorel_FerloString>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->stringValue(), QStringLiteral("Fixture document"));
    EXPECT_EQ(title->key(), QStringLiteral("ferlospot:kMDItemTitle"));

    // Values the item lacks, by the type the catalogue gives.
    const auto plain = file(tree.plain);
    const auto width = plain->spotlightValueForAttribute(QStringLiteral("kMDItemPixelWidth")).as<ComVantorel_FerloNumberProxy>();
    ASSERT_TRUE(width);
    EXPECT_FALSE(width->hasNumber());
    const auto authors = plain->spotlightValueForAttribute(QStringLiteral("kMDItemAuthors")).as<ComVantorel_FerloArray>();
    ASSERT_TRUE(authors);
    EXPECT_EQ(authors->count(), 0);
    const auto modified
        = plain->spotlightValueForAttribute(QStringLiteral("kMDItemContentModificationDate")).as<ComVantorel_FerloDate>();
    ASSERT_TRUE(modified);
    EXPECT_FALSE(modified->isNullDate());
    const auto titleless = plain->spotlightValueForAttribute(QStringLiteral("kMDItemTitle")).as<ComVantorel_FerloString>();
    ASSERT_TRUE(titleless);
    EXPECT_EQ(titleless->stringValue(), QString());
    const auto unknown = plain->spotlightValueForAttribute(QStringLiteral("kMDItemNoSuchThing")).as<ComVantorel_FerloString>();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->stringValue(), QString());
    EXPECT_EQ(unknown->key(), QStringLiteral("ferlospot:kMDItemNoSuchThing"));

    // A link is no metadata item: every value is the empty one.
    const auto viaLink = file(tree.link)->spotlightValueForAttribute(QStringLiteral("kMDItemFSSize")).as<ComVantorel_FerloNumberProxy>();
    ASSERT_TRUE(viaLink);
    EXPECT_FALSE(viaLink->hasNumber());
    const auto dateViaLink = file(tree.link)
                                 ->spotlightValueForAttribute(QStringLiteral("kMDItemContentModificationDate"))
                                 .as<ComVantorel_FerloDate>();
    ASSERT_TRUE(dateViaLink);
    EXPECT_TRUE(dateViaLink->isNullDate());
    EXPECT_EQ(dateViaLink->key(), QStringLiteral("ferlospot:kMDItemContentModificationDate"));

    expectRaises(FileData::metadataException,
                 [&] { file(tree.root + QStringLiteral("/gone"))->spotlightValueForAttribute(QStringLiteral("kMDItemTitle")); });
}

TEST_F(DerivedAttributesTest, dateTakenPrefersGpsThenExifThenTiffThenPng)
{
    using Entries = ferlotest::MediaFixtures::Entries;
    struct Case {
        const char* what;
        Entries entries;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"the EXIF original date, in local time", {{"Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"}},
         localDate(2019, 7, 4, 18, 30, 15)},
        {"the GPS stamps win, in UTC",
         {{"Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"},
          {"Exif.GPSInfo.GPSDateStamp", "2019:07:04"},
          {"Exif.GPSInfo.GPSTimeStamp", "16/1 30/1 1525/100"}},
         utcDate(2019, 7, 4, 16, 30, 15)},
        {"a GPS date without a time is no GPS date",
         {{"Exif.GPSInfo.GPSDateStamp", "2019:07:04"}, {"Exif.Photo.DateTimeOriginal", "2019:07:04 18:30:15"}},
         localDate(2019, 7, 4, 18, 30, 15)},
        {"the digitised date when there is no original",
         {{"Exif.Photo.DateTimeDigitized", "2018:01:02 03:04:05"}}, localDate(2018, 1, 2, 3, 4, 5)},
        {"an unknown original date hides the digitised one; TIFF answers",
         {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"},
          {"Exif.Photo.DateTimeDigitized", "2018:01:02 03:04:05"},
          {"Exif.Image.DateTime", "2017:05:06 07:08:09"}},
         localDate(2017, 5, 6, 7, 8, 9)},
        {"a day alone is its midnight", {{"Exif.Image.DateTime", "2016:02:29"}}, localDate(2016, 2, 29, 0, 0, 0)},
        {"no dates", {{"Exif.Image.Make", "Camera Maker"}}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = newFile(QStringLiteral("photo%1.jpg").arg(++n), ferlotest::MediaFixtures::jpeg(8, 8));
        ASSERT_TRUE(ferlotest::MediaFixtures::setImageMetadata(path, c.entries));
        const auto taken = file(path)->dateTaken();
        EXPECT_EQ(taken->key(), QStringLiteral("dateTaken"));
        if (c.expected) {
            EXPECT_FALSE(taken->isNullDate());
            EXPECT_EQ(taken->dateValue(), *c.expected) << taken->dateValue().description().toStdString();
        } else {
            EXPECT_TRUE(taken->isNullDate());
        }
    }

    EXPECT_EQ(file(tree.jpeg)->dateTaken()->dateValue(), localDate(2019, 7, 4, 18, 30, 15));
    const QString png = newFile(QStringLiteral("drawing.png"), pngWithCreationTime("2020:01:02 03:04:05"));
    EXPECT_EQ(file(png)->dateTaken()->dateValue(), localDate(2020, 1, 2, 3, 4, 5));
    // Not a picture, or a picture that cannot be read: no date.
    EXPECT_TRUE(file(tree.plain)->dateTaken()->isNullDate());
    EXPECT_TRUE(file(newFile(QStringLiteral("broken.jpg"), "\xff\xd8\xff garbage"))->dateTaken()->isNullDate());
    EXPECT_TRUE(file(tree.root + QStringLiteral("/gone.jpg"))->dateTaken()->isNullDate());
}

TEST_F(DerivedAttributesTest, photoDateStampsAreReadPartByPart)
{
    struct Case {
        const char* text;
        std::optional<Date> expected; // read in UTC
    };
    const Case cases[] = {
        {"2019:07:04 18:30:15", utcDate(2019, 7, 4, 18, 30, 15)},
        {"2019:07:04 16:30:15.75", utcDate(2019, 7, 4, 16, 30, 15)},
        {" 2019 : 07 : 04 ", utcDate(2019, 7, 4, 0, 0, 0)},
        {"2019:07:04", utcDate(2019, 7, 4, 0, 0, 0)},
        {"2019:07:04 18", std::nullopt},
        {"2019:07:04 18:30", std::nullopt},
        {"2019:07", std::nullopt},
        {"0000:00:00 00:00:00", std::nullopt},
        {"2019:02:30 10:00:00", std::nullopt},
        {"2019:07:04 25:00:00", std::nullopt},
        {"1970:01:01 00:00:00", std::nullopt}, // a zero date
        {"words", std::nullopt},
        {"", std::nullopt},
    };
    const auto data = file(tree.jpeg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(data->_dateFromDateTakenString(QString::fromUtf8(c.text), QTimeZone::utc()), c.expected);
    }
    const std::optional<platform::DateComponents> parts = data->_parseImageDateString(QStringLiteral("2019:07:04"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->year, 2019);
    EXPECT_EQ(parts->day, 4);
    EXPECT_FALSE(parts->hour);
}

TEST_F(DerivedAttributesTest, theBuiltInAttributeTableHoldsTheDateTaken)
{
    const auto info = FileData::infoForBuiltInAttribute(QStringLiteral("dateTaken"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type(), ComVantorel_PemmetSpotlightInfo::Type::Date);
    EXPECT_FALSE(info->isMultivalued());
    EXPECT_EQ(info->displayName(), QStringLiteral("Date Taken (Ferlo)"));
    EXPECT_EQ(FileData::builtInAttributes().size(), 1);
    EXPECT_FALSE(FileData::infoForBuiltInAttribute(QStringLiteral("kind")));
    EXPECT_EQ(FileData::zeroDates(), (QList<Date>{Date::fromUnixTime(0), Date::distantPast()}));
}

TEST_F(DerivedAttributesTest, conditionsReachTheAttributesByKey)
{
    const auto photo = file(tree.jpeg);
    const auto builtIn = photo->valueForKey(QStringLiteral("ferlobuiltin:dateTaken")).as<ComVantorel_FerloDate>();
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->dateValue(), photo->dateTaken()->dateValue());
    EXPECT_EQ(builtIn->key(), QStringLiteral("dateTaken"));

    const auto title = file(tree.pdf)->valueForKey(QStringLiteral("ferlospot:kMDItemTitle")).as<ComVantorel_FerloString>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->stringValue(), QStringLiteral("Fixture document"));

    const auto tagged = file(tree.tagged);
    EXPECT_EQ(ComVantorel_FerloValueWrapper::unwrapped(tagged->valueForKey(QStringLiteral("baseSourceDomain"))),
              Value(QStringLiteral("example.com")));
    EXPECT_EQ(tagged->valueForKey(QStringLiteral("sizeObject")).toObject(), platform::ObjectPtr(tagged->sizeObject()));
    for (const char* key : {"typeObject", "textContent", "currentDateProxy"})
        EXPECT_TRUE(tagged->valueForKey(QString::fromLatin1(key)).isObject()) << key;
}
