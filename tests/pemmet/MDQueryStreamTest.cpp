#include "pemmet/MDQueryStream.h"

#include "pemmet/Errors.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/files/FileAnnotations.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"
#include "tests/platform/text/fixtures/TextFixtures.h" // PrintTo for QString

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Stream = ComVantorel_PemmetMDQueryStream;
using ferlotest::MediaFixtures;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr double now1970 = 1700000000;
constexpr double day = 86400;

void setModified(const QString& path, double secondsSince1970)
{
    const struct timespec times[2] = {{time_t(secondsSince1970), 0}, {time_t(secondsSince1970), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class MDQueryStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("scope"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub/deep")));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(MediaFixtures::writePdf(at(QStringLiteral("invoice-2023.pdf")), {"Total: 12"}, {}));
        setModified(at(QStringLiteral("invoice-2023.pdf")), now1970 - day);
        file(QStringLiteral("Invoice-old.txt"), "paid\n", now1970 - 30 * day);
        file(QStringLiteral("notes.txt"), "notes\n");
        ASSERT_TRUE(platform::FileAnnotations::setTags(at(QStringLiteral("notes.txt")), {"Tax", "Home"}, nullptr));
        file(QStringLiteral("big.txt"), QByteArray(5000, 'x'));
        file(QStringLiteral(".hidden-invoice.txt"), "hidden\n");
        file(QStringLiteral("sub/invoice-photo.jpg"), MediaFixtures::jpeg(8, 8));
        file(QStringLiteral("sub/deep/readme.txt"), "deep\n");
        ASSERT_TRUE(MediaFixtures::writeFile(outside + QStringLiteral("/invoice-secret.txt"), "secret\n"));
        link(outside + QStringLiteral("/invoice-secret.txt"), QStringLiteral("link-invoice"));
        link(outside, QStringLiteral("linked-folder"));
        for (const QString& folder : {root, at(QStringLiteral("sub")), at(QStringLiteral("sub/deep"))})
            setModified(folder, now1970 - day);
    }

    QString at(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    void file(const QString& relative, const QByteArray& bytes, double modified = now1970 - day)
    {
        ASSERT_TRUE(MediaFixtures::writeFile(at(relative), bytes));
        setModified(at(relative), modified);
    }

    void link(const QString& target, const QString& relative)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at(relative)).constData()), 0);
        setModified(at(relative), now1970 - day);
    }

    QString savedSearch(const Dictionary& query, const QStringList& scopes = {})
    {
        Array scopeArray;
        for (const QString& scope : scopes.isEmpty() ? QStringList{root} : scopes)
            scopeArray.append(scope);
        return writeSearch(Dictionary{{QStringLiteral("scopes"), scopeArray}, {QStringLiteral("query"), query}});
    }

    QString writeSearch(const Value& root)
    {
        const QString path = dir.filePath(QStringLiteral("query%1.savedSearch").arg(++searches));
        platform::Error error;
        const QByteArray bytes = platform::PropertyList::write(root, platform::PropertyListFormat::Xml, &error);
        EXPECT_FALSE(bytes.isEmpty()) << qPrintable(error.toString());
        EXPECT_TRUE(MediaFixtures::writeFile(path, bytes));
        return path;
    }

    QStringList relative(const QStringList& paths) const
    {
        QStringList out;
        for (const QString& path : paths)
            out.append(QDir(root).relativeFilePath(path));
        return out;
    }

    QTemporaryDir dir;
    QString root;
    int searches = 0;
    platform::ManualClock clock{platform::Date::fromUnixTime(now1970)};
    platform::ScopedClock scopedClock{clock};
};

} // namespace

TEST_F(MDQueryStreamTest, ResultsMeetEveryCriterion)
{
    const struct {
        const char* what;
        Dictionary query;
        QStringList expected;
    } cases[] = {
        {"name, ignoring case; no hidden item, nothing behind links",
         {{"nameContains", "INVOICE"}},
         {"Invoice-old.txt", "invoice-2023.pdf", "link-invoice", "sub/invoice-photo.jpg"}},
        {"type conformance", {{"contentTypeConformsTo", "public.image"}}, {"sub/invoice-photo.jpg"}},
        {"type conformance to an abstract type",
         {{"contentTypeConformsTo", "public.text"}},
         {"Invoice-old.txt", "big.txt", "notes.txt", "sub/deep/readme.txt"}},
        {"tag, ignoring case", {{"tagsContain", "tax"}}, {"notes.txt"}},
        {"modified within a week", {{"nameContains", "invoice"}, {"modifiedWithinDays", 7}},
         {"invoice-2023.pdf", "link-invoice", "sub/invoice-photo.jpg"}},
        {"size window", {{"sizeGreaterThan", 4000}, {"sizeLessThan", 6000}}, {"big.txt"}},
        {"no criteria: every visible item, folders before their contents",
         {},
         {"Invoice-old.txt", "big.txt", "invoice-2023.pdf", "link-invoice", "linked-folder", "notes.txt", "sub",
          "sub/deep", "sub/deep/readme.txt", "sub/invoice-photo.jpg"}},
        {"criteria nobody meets", {{"nameContains", "invoice"}, {"tagsContain", "Tax"}}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        platform::Error error;
        const auto stream = Stream::initWithSavedSearchAtPath(savedSearch(row.query), {}, &error);
        ASSERT_TRUE(stream) << qPrintable(error.toString());
        EXPECT_EQ(relative(stream->resultURLEnumerator()), row.expected);
        EXPECT_FALSE(stream->wasTruncated());
    }
}

TEST_F(MDQueryStreamTest, NestedScopesGiveEachResultOnce)
{
    const auto stream = Stream::initWithSavedSearchAtPath(
        savedSearch({{"nameContains", "readme"}}, {root, at(QStringLiteral("sub"))}), {}, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(relative(stream->resultURLEnumerator()), QStringList{"sub/deep/readme.txt"});
    // A scope that does not exist has no results and is no error.
    const auto missing = Stream::initWithSavedSearchAtPath(
        savedSearch({}, {dir.filePath(QStringLiteral("nowhere"))}), {}, nullptr);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->resultURLEnumerator().isEmpty());
}

TEST_F(MDQueryStreamTest, WalkIsBounded)
{
    const auto stream = Stream::initWithSavedSearchAtPath(savedSearch({}), {}, nullptr);
    ASSERT_TRUE(stream);
    stream->setMaxVisitedItems(3);
    EXPECT_EQ(relative(stream->resultURLEnumerator()), (QStringList{"Invoice-old.txt", "big.txt", "invoice-2023.pdf"}));
    EXPECT_TRUE(stream->wasTruncated());

    // Folders nested deeper than the bound are not entered.
    QString deep = at(QStringLiteral("sub/deep"));
    for (int level = 0; level < Stream::maxDepth + 5; ++level)
        deep += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deep));
    file(QDir(root).relativeFilePath(deep) + QStringLiteral("/too-deep-invoice.txt"), "x\n");
    const auto deepStream = Stream::initWithSavedSearchAtPath(savedSearch({{"nameContains", "too-deep"}}), {}, nullptr);
    ASSERT_TRUE(deepStream);
    EXPECT_TRUE(deepStream->resultURLEnumerator().isEmpty());
}

TEST_F(MDQueryStreamTest, NamesThatAreNotUtf8AreLeftAlone)
{
    const QByteArray name = QFile::encodeName(root) + "/\xff\xfe-invoice.txt";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto stream = Stream::initWithSavedSearchAtPath(savedSearch({{"nameContains", "invoice.txt"}}), {}, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->resultURLEnumerator().isEmpty());
    struct stat info {};
    EXPECT_EQ(::lstat(name.constData(), &info), 0);
    ::unlink(name.constData()); // QTemporaryDir cannot name it to remove it
}

TEST_F(MDQueryStreamTest, RefreshTellsTheDelegateWhatChanged)
{
    QList<Array> received;
    const Stream* sender = nullptr;
    const auto stream = Stream::initWithSavedSearchAtPath(
        savedSearch({{"nameContains", ".txt"}, {"sizeLessThan", 1000}}),
        [&](Stream& from, const Array& events) {
            EXPECT_EQ(&from, sender);
            received.append(events);
        },
        nullptr);
    ASSERT_TRUE(stream);
    sender = stream.get();
    const auto pathsOf = [&](qsizetype index) {
        QStringList paths;
        const Dictionary event = received.at(index).at(0).toDictionary();
        EXPECT_EQ(received.at(index).count(), 1);
        EXPECT_EQ(event.value(QStringLiteral("date")).toDate(), clock.now());
        for (const Value& path : event.value(QStringLiteral("paths")).toArray())
            paths.append(path.toString());
        return relative(paths);
    };

    ASSERT_TRUE(stream->start());
    EXPECT_TRUE(stream->isRunning());
    stream->refresh();
    EXPECT_TRUE(received.isEmpty()); // nothing changed

    clock.advance(60);
    file(QStringLiteral("sub/new.txt"), "new\n");
    stream->refresh();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(pathsOf(0), QStringList{"sub/new.txt"});

    file(QStringLiteral("notes.txt"), "notes, longer now\n");             // changed
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Invoice-old.txt"))));  // gone
    file(QStringLiteral("sub/deep/readme.txt"), QByteArray(2000, 'r')); // no longer a result
    stream->refresh();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(pathsOf(1), (QStringList{"notes.txt", "Invoice-old.txt", "sub/deep/readme.txt"}));

    // A stopped stream tells nobody, but its results still follow the files.
    stream->stop();
    EXPECT_FALSE(stream->isRunning());
    file(QStringLiteral("another.txt"), "another\n");
    stream->refresh();
    EXPECT_EQ(received.size(), 2);
    EXPECT_TRUE(stream->resultURLEnumerator().contains(at(QStringLiteral("another.txt"))));
}

TEST_F(MDQueryStreamTest, MalformedSavedSearchesAreRefused)
{
    const Array scopes{root};
    const struct {
        const char* what;
        Value root;
    } lists[] = {
        {"root is an array", Array{root}},
        {"no scopes", Dictionary{{"query", Dictionary{}}}},
        {"empty scopes", Dictionary{{"scopes", Array{}}, {"query", Dictionary{}}}},
        {"relative scope", Dictionary{{"scopes", Array{"Documents"}}, {"query", Dictionary{}}}},
        {"scope not a string", Dictionary{{"scopes", Array{42}}, {"query", Dictionary{}}}},
        {"no query", Dictionary{{"scopes", scopes}}},
        {"query not a dictionary", Dictionary{{"scopes", scopes}, {"query", "name contains x"}}},
        {"unknown key", Dictionary{{"scopes", scopes}, {"query", Dictionary{}}, {"sort", "name"}}},
        {"unknown criterion", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"nameIs", "x"}}}}},
        {"name not a text", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"nameContains", 3}}}}},
        {"empty name", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"nameContains", " "}}}}},
        {"days not above 0", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"modifiedWithinDays", 0}}}}},
        {"days as text", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"modifiedWithinDays", "7"}}}}},
        {"negative size", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"sizeGreaterThan", -1}}}}},
        {"fractional size", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"sizeLessThan", 1.5}}}}},
        {"tag not a text", Dictionary{{"scopes", scopes}, {"query", Dictionary{{"tagsContain", Array{"a"}}}}}},
    };
    QList<QPair<QString, QString>> files;
    for (const auto& row : lists)
        files.append({QLatin1String(row.what), writeSearch(row.root)});
    const QString notAList = dir.filePath(QStringLiteral("text.savedSearch"));
    ASSERT_TRUE(MediaFixtures::writeFile(notAList, "scopes = /home\n"));
    files.append({QStringLiteral("not a property list"), notAList});
    const QString huge = dir.filePath(QStringLiteral("huge.savedSearch"));
    ASSERT_TRUE(MediaFixtures::writeFile(huge, QByteArray(ComVantorel_PemmetSavedSearch::maxFileBytes + 1, ' ')));
    files.append({QStringLiteral("too large"), huge});
    files.append({QStringLiteral("missing"), dir.filePath(QStringLiteral("missing.savedSearch"))});

    for (const auto& [what, path] : files) {
        SCOPED_TRACE(qPrintable(what));
        platform::Error error;
        EXPECT_FALSE(Stream::initWithSavedSearchAtPath(path, {}, &error));
        EXPECT_EQ(error.domain, pemmetErrorDomain);
        EXPECT_EQ(error.code, PemmetErrorSavedSearch);
        EXPECT_TRUE(error.description.contains(path)) << qPrintable(error.description);
    }
}
