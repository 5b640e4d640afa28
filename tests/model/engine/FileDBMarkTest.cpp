// How a walk marks the records it sees: on the records themselves, with no
// "Mark" key that would grow each of them, yet with garbage collection,
// cleaning and marks read from a stopped walk's file as before.

#include "model/engine/FileDB.h"

#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Dictionary;
using Keys = ComVantorel_FerloFileDB::Keys;
using DB = ComVantorel_FerloFileDB;

namespace {

// A watched folder and the database file beside it, in a folder of the test's own.
class FileDBMarkTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    const QString root = QDir(temp.path()).canonicalPath() + QStringLiteral("/watched");
    const QString dbPath = temp.path() + QStringLiteral("/watched.ferlodb");

    void SetUp() override { ASSERT_TRUE(temp.isValid() && QDir().mkpath(root)); }

    bool makeFile(const QString& name) const
    {
        QFile file(root + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    QByteArray stored() const
    {
        QFile file(dbPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Dictionary table(const DB& database, const QString& key) const
    {
        return database.root().value(key).toDictionary();
    }
};

// A database read back from its file, whose records a walk then looks up:
// the seen records keep exactly their keys, and the unseen one goes.
TEST_F(FileDBMarkTest, AWalkMarksTheRecordsItSeesWithoutAKeyAndCollectionKeepsThem)
{
    ASSERT_TRUE(makeFile(QStringLiteral("a")) && makeFile(QStringLiteral("b")) && makeFile(QStringLiteral("gone")));
    {
        auto first = DB::initWithPath(root);
        for (const char* name : {"a", "b", "gone"})
            DB::fileDBEntryForName(table(*first, Keys::contents), table(*first, Keys::fileMap), root,
                                   QString::fromLatin1(name), nullptr);
        first->collectGarbageWithRuleIDs({}, {}, nullptr);
        ASSERT_TRUE(first->writeToFile(dbPath));
    }
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/gone")));

    auto database = DB::initWithPath(root, dbPath);
    ASSERT_TRUE(database);
    Dictionary contents = table(*database, Keys::contents);
    const std::optional<Dictionary> map = table(*database, Keys::fileMap);
    ASSERT_EQ(contents.count(), 3);
    const QString goneID = contents.value(QStringLiteral("gone")).toDictionary().value(Keys::fileID).toString();
    for (const char* name : {"a", "b"}) {
        bool changed = false;
        const Dictionary entry = DB::fileDBEntryForName(contents, map, root, QString::fromLatin1(name), &changed);
        EXPECT_FALSE(changed) << name;
        EXPECT_TRUE(DB::isMarked(entry)) << name;
        EXPECT_EQ(entry.keys(), std::vector<QString>{Keys::fileID}) << name;
        const Dictionary mapped = map->value(entry.value(Keys::fileID).toString()).toDictionary();
        EXPECT_TRUE(DB::isMarked(mapped)) << name;
        EXPECT_EQ(mapped.keys(), std::vector<QString>{Keys::name}) << name;
    }
    // Marks are no part of the records' text.
    ASSERT_TRUE(database->writeToFile(dbPath));
    EXPECT_FALSE(stored().contains("<key>Mark</key>"));

    database->collectGarbageWithRuleIDs({}, {}, nullptr);
    EXPECT_EQ(contents.keys(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(map->count(), 2);
    EXPECT_FALSE(map->contains(goneID));
    for (const auto& entry : contents)
        EXPECT_FALSE(DB::isMarked(entry.second.toDictionary())) << qPrintable(entry.first);
    for (const auto& entry : *map)
        EXPECT_FALSE(DB::isMarked(entry.second.toDictionary()));
}

// A file written by a walk stopped before its garbage collection holds
// "Mark" keys: they mark as they did, and unmarking or cleaning clears both kinds.
TEST_F(FileDBMarkTest, MarksReadFromAFileCountAndUnmarkingClearsBothKinds)
{
    const Dictionary marked{{Keys::fileID, QStringLiteral("1-2@3")}, {Keys::mark, true}};
    const Dictionary contentsRecord{{QStringLiteral("kept"), marked},
                                    {QStringLiteral("dropped"), Dictionary{{Keys::mark, false}}},
                                    {QStringLiteral("seen"), Dictionary()}};
    const Dictionary mapEntry{{Keys::name, QStringLiteral("kept")}, {Keys::mark, true}};
    const Dictionary rootRecord{{Keys::version, 3},
                                {Keys::contents, contentsRecord},
                                {Keys::fileMap, Dictionary{{QStringLiteral("1-2@3"), mapEntry}}}};
    QFile file(dbPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(platform::PropertyList::write(rootRecord, platform::PropertyListFormat::Xml)), 0);
    file.close();

    auto database = DB::initWithPath(root, dbPath);
    ASSERT_TRUE(database);
    Dictionary contents = table(*database, Keys::contents);
    Dictionary seen = contents.value(QStringLiteral("seen")).toDictionary();
    seen.setMarked(true);
    EXPECT_TRUE(DB::isMarked(contents.value(QStringLiteral("kept")).toDictionary()));
    EXPECT_FALSE(DB::isMarked(contents.value(QStringLiteral("dropped")).toDictionary()));

    database->collectGarbageWithRuleIDs({}, {}, nullptr);
    EXPECT_EQ(contents.keys(), (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("seen")}));
    for (const auto& entry : contents) {
        EXPECT_FALSE(DB::isMarked(entry.second.toDictionary())) << qPrintable(entry.first);
        EXPECT_FALSE(entry.second.toDictionary().contains(Keys::mark)) << qPrintable(entry.first);
    }
    EXPECT_EQ(table(*database, Keys::fileMap).value(QStringLiteral("1-2@3")).toDictionary().keys(),
              std::vector<QString>{Keys::name});

    Dictionary again{{Keys::mark, true}};
    again.setMarked(true);
    DB::unmark(again);
    EXPECT_FALSE(DB::isMarked(again));
    EXPECT_TRUE(again.isEmpty());
}

} // namespace
