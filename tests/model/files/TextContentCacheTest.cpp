// The text cache on its own: identities, defensive reads and the byte budget.

#include "model/files/TextContentCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using Cache = ComVantorel_FerloTextContentCache;
using Identity = ComVantorel_FerloTextContentCache::FileIdentity;

namespace {

class TextContentCacheTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath(QStringLiteral("cache/Text Content")); }

    QStringList entries() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Sets the entry's last use `age` seconds before the others'.
    void ageEntry(const QString& name, int age)
    {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = 1000000000 - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder() + QLatin1Char('/') + name).constData(), times, 0),
                  0);
    }

    QTemporaryDir dir;
};

Identity identity(ino_t inode, qint64 size = 10, qint64 seconds = 1700000000, qint64 nanoseconds = 5)
{
    return Identity{2049, inode, size, seconds, nanoseconds};
}

} // namespace

TEST_F(TextContentCacheTest, KeepsATextForOneVersionOfOneFile)
{
    const Cache cache(folder());
    EXPECT_FALSE(cache.text(identity(1))) << "nothing before the first store";
    platform::Error error;
    ASSERT_TRUE(cache.store(identity(1), QStringLiteral("Résumé über alles"), &error)) << error.toString().toStdString();
    ASSERT_TRUE(cache.store(identity(2), QString(), &error));
    EXPECT_EQ(cache.text(identity(1)), QStringLiteral("Résumé über alles"));
    EXPECT_EQ(cache.text(identity(2)), QStringLiteral("")) << "a document without words still has a text";

    // Any other version of the file misses.
    for (const Identity& other : {identity(3), identity(1, 11), identity(1, 10, 1700000001), identity(1, 10, 1700000000, 6),
                                  Identity{2050, 1, 10, 1700000000, 5}})
        EXPECT_FALSE(cache.text(other));

    // The folder is the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TextContentCacheTest, DamagedOrForeignEntriesAreMissesAndGoAway)
{
    const Cache cache(folder());
    ASSERT_TRUE(cache.store(identity(1), QStringLiteral("kept text")));
    ASSERT_EQ(entries().size(), 1);
    const QString entry = folder() + QLatin1Char('/') + entries().first();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const qsizetype headerEnd = good.indexOf("kept text");
    ASSERT_GT(headerEnd, 0);

    struct Row {
        const char* what;
        QByteArray contents;
    } rows[] = {
        {"empty", ""},
        {"another file's header", QByteArray(good).replace(" 1 10 ", " 7 10 ")},
        {"cut inside the header", good.left(headerEnd / 2)},
        {"not UTF-8", good.left(headerEnd) + "\xff\xfe text"},
        {"another format", "Some other program's file\n" + good.mid(headerEnd)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.contents);
        file.close();
        EXPECT_FALSE(cache.text(identity(1)));
        EXPECT_FALSE(QFile::exists(entry)) << "the damaged entry is removed";
    }

    // A folder in place of an entry, or an entry past the size limit, is a miss too.
    ASSERT_TRUE(QDir().mkpath(entry));
    EXPECT_FALSE(cache.text(identity(1)));
    ASSERT_TRUE(QDir().rmdir(entry));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Cache::maxEntryBytes + good.size()));
    file.close();
    EXPECT_FALSE(cache.text(identity(1)));
}

TEST_F(TextContentCacheTest, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    const QString text(400, QLatin1Char('x'));
    const Cache cache(folder(), 1500); // room for three entries of about 450 bytes
    for (ino_t inode = 1; inode <= 3; ++inode)
        ASSERT_TRUE(cache.store(identity(inode), text));
    ASSERT_EQ(entries().size(), 3);
    // Entry 1 is the oldest, but reading it makes entry 2 the least recently used.
    const QStringList names = entries();
    for (int i = 0; i < 3; ++i)
        ageEntry(names.at(i), 100 - 10 * i);
    ASSERT_TRUE(cache.text(identity(1)));

    ASSERT_TRUE(cache.store(identity(4), text));
    EXPECT_TRUE(cache.text(identity(1)));
    EXPECT_FALSE(cache.text(identity(2)));
    EXPECT_TRUE(cache.text(identity(3)));
    EXPECT_TRUE(cache.text(identity(4)));

    // A text past the entry limit is never written.
    platform::Error error;
    EXPECT_FALSE(cache.store(identity(5), QString(int(Cache::maxEntryBytes) + 1, QLatin1Char('y')), &error));
    EXPECT_FALSE(cache.text(identity(5)));
}

TEST_F(TextContentCacheTest, TheIdentityOfAFileFollowsItsContentNotItsName)
{
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one");
    file.close();
    const std::optional<Identity> first = Cache::identityOfFileAtPath(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3);

    const QString renamed = dir.filePath(QStringLiteral("renamed.txt"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(Cache::identityOfFileAtPath(renamed), first);

    QFile moved(renamed);
    ASSERT_TRUE(moved.open(QIODevice::Append));
    moved.write("two");
    moved.close();
    EXPECT_NE(Cache::identityOfFileAtPath(renamed), first);
    EXPECT_FALSE(Cache::identityOfFileAtPath(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(Cache::identityOfFileAtPath(dir.path())) << "a folder has no text";
}
