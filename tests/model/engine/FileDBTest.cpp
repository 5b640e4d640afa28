// The file database on real files: its format, rename tracking by file
// identifier, garbage collection, cleaning, damaged files kept aside, and the
// journal of completed actions.

#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"

#include "model/files/FileData.h"
#include "model/files/FileDBEntryLookup.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using DB = ComVantorel_FerloFileDB;
using Keys = DB::Keys;
using platform::Dictionary;
using platform::Value;

namespace {

class FileDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        root = QDir(temp_.path()).canonicalPath() + QStringLiteral("/watched");
        ASSERT_TRUE(QDir().mkpath(root));
        dbPath = temp_.path() + QStringLiteral("/folder.ferlodb");
        clock_.emplace(clock);
    }

    static bool write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString item(const QString& name) const { return root + QLatin1Char('/') + name; }

    // How the file "target" comes to a folder whose tables already hold the
    // records of `others` files.
    enum class Happening { created, known, renamed, takenOver, noRecord };
    // One case of the lookup tables below.
    struct Arrival {
        const char* what;
        int others;
        Happening happening;
    };
    static inline const QString target = QStringLiteral("target");

    // Empties the folder and fills `contents` and `map` so; answers the
    // names the contents will hold, in order, once "target" is looked up.
    std::vector<QString> arrive(Dictionary& contents, std::optional<Dictionary>& map, int others, Happening happening)
    {
        QDir(root).removeRecursively();
        if (!QDir().mkpath(root))
            return {};
        contents = Dictionary();
        map = Dictionary();
        std::vector<QString> order;
        for (int i = 0; i < others; ++i) {
            order.push_back(QStringLiteral("other %1").arg(i));
            write(item(order.back()), "x");
            DB::fileDBEntryForName(contents, map, root, order.back(), nullptr);
        }
        if (happening == Happening::renamed) {
            write(item(QStringLiteral("old")), "x");
            DB::fileDBEntryForName(contents, map, root, QStringLiteral("old"), nullptr);
            QFile::rename(item(QStringLiteral("old")), item(target));
        } else {
            write(item(target), "x");
        }
        if (happening == Happening::known)
            DB::fileDBEntryForName(contents, map, root, target, nullptr);
        if (happening == Happening::takenOver)
            contents.setValue(target, Dictionary{{Keys::fileID, QStringLiteral("1@other")}, {Keys::dateMoved, clock.now()}});
        if (happening == Happening::noRecord)
            contents.setValue(target, QStringLiteral("not a record"));
        order.push_back(target);
        return order;
    }

    QString root;
    QString dbPath;
    platform::ManualClock clock{platform::Date(800000000.0)};

private:
    QTemporaryDir temp_;
    std::optional<platform::ScopedClock> clock_;
};

TEST_F(FileDBTest, ANewDatabaseHoldsVersionContentsAndFileMap)
{
    auto database = DB::initWithPath(root);
    ASSERT_TRUE(database->writeToFile(dbPath));
    const Dictionary stored = platform::PropertyList::read(read(dbPath)).toDictionary();
    EXPECT_EQ(stored.count(), 3);
    EXPECT_EQ(stored.value(Keys::version).toInteger(), 3);
    EXPECT_TRUE(stored.value(Keys::contents).toDictionary().isEmpty());
    EXPECT_TRUE(stored.value(Keys::fileMap).toDictionary().isEmpty());
    EXPECT_TRUE(read(dbPath).startsWith("<?xml"));
    EXPECT_FALSE(DB::initWithPath(root, dbPath + QStringLiteral(".missing")));
}

// A loaded database's keys are the system's own texts (Keys), which its
// lookups then find by address; a key of another writer reads as it stands.
TEST_F(FileDBTest, ALoadedDatabaseKeysItsRecordsWithTheSystemsOwnTexts)
{
    auto database = DB::initWithPath(root);
    Dictionary contents = database->root().value(Keys::contents).toDictionary();
    contents.setValue(QStringLiteral("a.txt"), Dictionary{{QString::fromUtf8("File ID"), QStringLiteral("1-2@3")},
                                                          {QString::fromUtf8("Should Poll"), true},
                                                          {QString::fromUtf8("Odd Key"), 1}});
    ASSERT_TRUE(database->writeToFile(dbPath));
    const auto loaded = DB::initWithPath(root, dbPath);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->root().keys()[0].constData(), Keys::version.constData());
    const Dictionary record =
        loaded->root().value(Keys::contents).toDictionary().value(QStringLiteral("a.txt")).toDictionary();
    ASSERT_EQ(record.count(), 3);
    EXPECT_EQ(record.keys()[0].constData(), Keys::fileID.constData());
    EXPECT_EQ(record.keys()[1].constData(), Keys::shouldPoll.constData());
    EXPECT_EQ(record.keys()[2], QStringLiteral("Odd Key"));
    EXPECT_EQ(record.value(Keys::fileID).toString(), QStringLiteral("1-2@3"));
    EXPECT_TRUE(record.value(Keys::shouldPoll).toBool());
}

TEST_F(FileDBTest, ARenamedFileKeepsItsRecordUnderItsNewName)
{
    ASSERT_TRUE(write(item(QStringLiteral("a")), "x"));
    Dictionary contents;
    std::optional<Dictionary> map = Dictionary();
    bool changed = false;
    Dictionary entry = DB::fileDBEntryForName(contents, map, root, QStringLiteral("a"), &changed);
    EXPECT_TRUE(changed);
    entry.setValue(Keys::ruleSignature, platform::Array{Value(QStringLiteral("sig"))});
    entry.setValue(Keys::predictedProcessTime, 5.0);
    entry.setValue(Keys::dateDiffed, clock.now());
    ASSERT_TRUE(QFile::rename(item(QStringLiteral("a")), item(QStringLiteral("b"))));

    changed = false;
    const Dictionary moved = DB::fileDBEntryForName(contents, map, root, QStringLiteral("b"), &changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(moved.isSameObject(entry));
    EXPECT_FALSE(contents.contains(QStringLiteral("a")));
    EXPECT_EQ(moved.value(Keys::ruleSignature).toArray().count(), 1);
    EXPECT_FALSE(moved.contains(Keys::predictedProcessTime));
    EXPECT_FALSE(moved.contains(Keys::dateDiffed));
    EXPECT_EQ(map->value(moved.value(Keys::fileID).toString()).toDictionary().value(Keys::name).toString(),
              QStringLiteral("b"));
}

// A name's record and its file's map entry are each found or appended in
// one lookup: whether the file is new, renamed or took over a moved file's
// name, in a folder small enough to be scanned or large enough to be
// indexed, both tables end in the order they had, the name last when new,
// and neither keeps a key without a record.
TEST_F(FileDBTest, ANewRenamedOrTakenOverNameLeavesBothTablesWhole)
{
    const Arrival cases[] = {
        {"new file among few", 3, Happening::created},
        {"new file among many", 40, Happening::created},
        {"renamed among few", 3, Happening::renamed},
        {"renamed among many", 40, Happening::renamed},
        {"name taken over among few", 3, Happening::takenOver},
        {"name taken over among many", 40, Happening::takenOver},
    };
    for (const Arrival& c : cases) {
        Dictionary contents;
        std::optional<Dictionary> map;
        const std::vector<QString> order = arrive(contents, map, c.others, c.happening);
        ASSERT_TRUE(QFileInfo::exists(item(target))) << c.what;
        const QString& name = target;

        bool changed = false;
        const Dictionary entry = DB::fileDBEntryForName(contents, map, root, name, &changed);
        EXPECT_TRUE(changed) << c.what;
        EXPECT_EQ(contents.keys(), order) << c.what;
        EXPECT_TRUE(contents.value(name).toDictionary().isSameObject(entry)) << c.what;
        const QString fileID = entry.value(Keys::fileID).toString();
        EXPECT_EQ(map->value(fileID).toDictionary().value(Keys::name).toString(), name) << c.what;
        EXPECT_EQ(map->count(), c.others + 1) << c.what;
        for (const Dictionary& table : {contents, *map})
            for (const auto& [key, value] : table)
                ASSERT_TRUE(value.isDictionary()) << c.what << " " << key.toStdString();

        changed = false;
        EXPECT_TRUE(DB::fileDBEntryForName(contents, map, root, name, &changed).isSameObject(entry)) << c.what;
        EXPECT_FALSE(changed) << c.what << ": found again, nothing to change";
        EXPECT_EQ(contents.keys(), order) << c.what;
    }
}

namespace {

// The lookup as a walk used it before it told a new name itself: the table
// asked first, then the database's lookup by name.
class AskingFirst final : public ComVantorel_FerloFileDBEntryLookup {
public:
    Dictionary fileDBEntryForName(Dictionary contents, const std::optional<Dictionary>& fileMap,
                                  const QString& directory, const QString& name, bool* changed,
                                  const struct statx* itemStat, int directoryFd,
                                  ComVantorel_FerloRecordChanges* changes) const override
    {
        return DB::fileDBEntryForName(contents, fileMap, directory, name, changed, itemStat, directoryFd, changes);
    }
};

// Equal values whose dictionaries, all the way down, hold their keys in
// the same order: what writes the same bytes.
bool sameInOrder(const Value& a, const Value& b)
{
    if (!a.isDictionary() || !b.isDictionary())
        return a.isEqual(b);
    const Dictionary x = a.toDictionary();
    const Dictionary y = b.toDictionary();
    if (x.count() != y.count() || x.isMarked() != y.isMarked())
        return false;
    for (qsizetype i = 0; i < x.count(); ++i) {
        const auto& [xKey, xValue] = x.entries()[std::size_t(i)];
        const auto& [yKey, yValue] = y.entries()[std::size_t(i)];
        if (xKey != yKey || !sameInOrder(xValue, yValue))
            return false;
    }
    return true;
}

} // namespace

// A walk learns whether an item is new from the database's lookup, which
// finds or appends the name once, instead of asking the table first: over
// new, known, renamed and taken-over names, and a name whose entry is no
// record, in tables scanned and indexed, it learns the same, and both
// tables and the record end as they did, key for key and in order.
TEST_F(FileDBTest, TheDatabasesLookupTellsANewNameAsAskingTheTableFirstDoes)
{
    const Arrival cases[] = {
        {"new file among few", 3, Happening::created},         {"new file among many", 40, Happening::created},
        {"known file among few", 3, Happening::known},         {"known file among many", 40, Happening::known},
        {"renamed among few", 3, Happening::renamed},          {"renamed among many", 40, Happening::renamed},
        {"name taken over among few", 3, Happening::takenOver}, {"name taken over among many", 40, Happening::takenOver},
        {"an entry that is no record", 3, Happening::noRecord}, {"a new file in an empty table", 0, Happening::created},
    };
    DB::installEntryLookup();
    const auto installed = ComVantorel_FerloFileDBEntryLookup::shared();
    const AskingFirst askingFirst;
    const QString& name = target;
    for (const Arrival& c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary contents;
        std::optional<Dictionary> map;
        arrive(contents, map, c.others, c.happening);
        ASSERT_TRUE(QFileInfo::exists(item(name)));
        struct statx info {};
        ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(item(name)).constData(), AT_SYMLINK_NOFOLLOW,
                          STATX_BASIC_STATS | STATX_BTIME, &info),
                  0);

        struct Outcome {
            Dictionary contents;
            std::optional<Dictionary> map;
            Dictionary record;
            bool changed = false;
            bool absent = false;
        };
        const auto outcome = [&](const ComVantorel_FerloFileDBEntryLookup& lookup) {
            Outcome o{contents.deepCopy(), map->deepCopy()};
            o.record = lookup.fileDBEntryNotingAbsence(o.contents, o.map, root, name, &o.changed, &info, -1, &o.absent,
                                                    nullptr);
            return o;
        };
        const Outcome before = outcome(askingFirst);
        const Outcome now = outcome(*installed);
        EXPECT_EQ(now.absent, before.absent);
        EXPECT_EQ(now.absent, c.happening == Happening::created || c.happening == Happening::renamed);
        EXPECT_EQ(now.changed, before.changed);
        EXPECT_TRUE(sameInOrder(now.record, before.record));
        EXPECT_TRUE(now.contents.value(name).toDictionary().isSameObject(now.record));
        EXPECT_TRUE(sameInOrder(now.contents, before.contents));
        EXPECT_TRUE(sameInOrder(*now.map, *before.map));
    }
}

TEST_F(FileDBTest, WhetherARenamedFilesOldNameIsGoneIsAskedOfTheWalksFolder)
{
    ASSERT_TRUE(write(item(QStringLiteral("a")), "x"));
    Dictionary contents;
    std::optional<Dictionary> map = Dictionary();
    DB::fileDBEntryForName(contents, map, root, QStringLiteral("a"), nullptr);
    const Dictionary entry = contents.value(QStringLiteral("a")).toDictionary();
    ASSERT_TRUE(QFile::rename(item(QStringLiteral("a")), item(QStringLiteral("b"))));
    // The walk holds the folder open; by now its path leads to another
    // folder, which happens to hold an "a".
    const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const QString old = root + QStringLiteral(".old");
    ASSERT_EQ(::rename(QFile::encodeName(root).constData(), QFile::encodeName(old).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(write(item(QStringLiteral("a")), "other"));

    struct statx renamed {};
    ASSERT_EQ(::statx(folder, "b", AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &renamed), 0);
    const Dictionary moved =
        DB::fileDBEntryForName(contents, map, root, QStringLiteral("b"), nullptr, &renamed, folder);
    ::close(folder);
    EXPECT_TRUE(moved.isSameObject(entry));
    EXPECT_FALSE(contents.contains(QStringLiteral("a")));
    QDir(old).removeRecursively();
}

TEST_F(FileDBTest, ANameTakenOverAfterAMoveGetsAFreshEntryAndAReplacedFileKeepsItsOwn)
{
    ASSERT_TRUE(write(item(QStringLiteral("a")), "x"));
    Dictionary contents;
    contents.setValue(QStringLiteral("a"), Dictionary{{Keys::fileID, QStringLiteral("1@other")},
                                                     {Keys::dateMoved, clock.now()},
                                                     {Keys::dupeOriginalName, platform::Array{Value(QStringLiteral("o"))}},
                                                     {Keys::ruleSignature, platform::Array{Value(QStringLiteral("s"))}}});
    contents.setValue(QStringLiteral("b"), Dictionary{{Keys::fileID, QStringLiteral("2@other")},
                                                     {Keys::ruleSignature, platform::Array{Value(QStringLiteral("s"))}}});
    ASSERT_TRUE(write(item(QStringLiteral("b")), "y"));
    const Dictionary fresh = DB::fileDBEntryForName(contents, Dictionary(), root, QStringLiteral("a"), nullptr);
    EXPECT_FALSE(fresh.contains(Keys::ruleSignature));
    EXPECT_TRUE(fresh.contains(Keys::dupeOriginalName));
    const Dictionary kept = DB::fileDBEntryForName(contents, Dictionary(), root, QStringLiteral("b"), nullptr);
    EXPECT_TRUE(kept.contains(Keys::ruleSignature));
}

TEST_F(FileDBTest, EveryTrashOfAVolumeHasAnIdentifierOfItsOwn)
{
    const QString volume = ComVantorel_FerloRuleEngine::volumeIdentityForPath(root);
    ASSERT_FALSE(volume.isEmpty());
    // The home Trash and both kinds of volume Trash, side by side on one volume.
    const struct {
        const char* trash;
        const char* name;
    } trashes[] = {
        {"home/.local/share/Trash", "Trash"},
        {"top/.Trash-1000", ".Trash-1000"},
        {"top/.Trash/1000", "1000"},
    };
    QStringList identifiers;
    for (const auto& t : trashes) {
        SCOPED_TRACE(t.trash);
        const QString trash = root + QLatin1Char('/') + QLatin1String(t.trash);
        ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/files")));
        const QString identifier = ComVantorel_FerloRuleEngine::trashFolderIDForPath(trash + QStringLiteral("/files"));
        EXPECT_EQ(identifier, volume + QLatin1Char('-') + QLatin1String(t.name));
        EXPECT_EQ(ComVantorel_FerloRuleEngine::trashFolderIDForPath(trash), identifier);
        // What earlier versions named them all alike.
        EXPECT_EQ(ComVantorel_FerloRuleEngine::sharedTrashFolderIDForPath(trash + QStringLiteral("/files")),
                  volume + QStringLiteral("-files"));
        identifiers << identifier;
    }
    identifiers.removeDuplicates();
    EXPECT_EQ(identifiers.size(), 3);
}

TEST_F(FileDBTest, IdentifiersHoldTheVolumeIdentityAndBirthTimeNeverADeviceNumber)
{
    ASSERT_TRUE(write(item(QStringLiteral("a")), "x"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &info), 0);
    const QString volume = ComVantorel_FerloRuleEngine::volumeIdentityForPath(root);
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_EQ(ComVantorel_FerloRuleEngine::folderIDForPath(root), volume + QStringLiteral("-%1").arg(info.st_ino));
    const QString fileID = ComVantorel_FerloRuleEngine::fileIDForPath(item(QStringLiteral("a")));
    EXPECT_TRUE(fileID.contains(QLatin1Char('@')));
    // A walk's own statx of the item names it the same.
    struct statx read {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(item(QStringLiteral("a"))).constData(),
                      AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &read),
              0);
    EXPECT_EQ(ComVantorel_FerloRuleEngine::fileIDForStat(item(QStringLiteral("a")), read), fileID);
    EXPECT_EQ(ComVantorel_FerloRuleEngine::fileIDForPath(item(QStringLiteral("missing"))), QString());
    // A new file in the place of a removed one is another file, even on the same inode.
    ASSERT_TRUE(QFile::remove(item(QStringLiteral("a"))));
    clock.advance(1);
    ASSERT_TRUE(write(item(QStringLiteral("a")), "x"));
    const QString again = ComVantorel_FerloRuleEngine::fileIDForPath(item(QStringLiteral("a")));
    if (fileID.contains(QLatin1Char('-'))) {
        // Where the file system records birth times, a reused inode alone never makes the same identifier.
        EXPECT_NE(again, fileID);
    }
}

TEST_F(FileDBTest, GarbageCollectionDropsUnseenEntriesFoldsFoldersAndPrunesCaches)
{
    auto database = DB::initWithPath(root);
    Dictionary contents = database->root().value(Keys::contents).toDictionary();
    const double now = clock.now().timeIntervalSinceReferenceDate();
    contents.setValue(QStringLiteral("gone"), Dictionary{});
    contents.setValue(QStringLiteral("moved-recently"), Dictionary{{Keys::dateMoved, platform::Date(now - 1800)}});
    contents.setValue(QStringLiteral("moved-long-ago"), Dictionary{{Keys::dateMoved, platform::Date(now - 1801)}});
    Dictionary children{{QStringLiteral("c1"), Dictionary{{Keys::mark, true}, {Keys::predictedProcessTime, 100.0}}},
                        {QStringLiteral("c2"), Dictionary{{Keys::mark, true}, {Keys::predictedProcessTime, 50.0},
                                                          {Keys::shouldPoll, true}}},
                        // Gone: its time no longer counts for the folder.
                        {QStringLiteral("c3"), Dictionary{{Keys::predictedProcessTime, 10.0}}}};
    contents.setValue(QStringLiteral("folder"), Dictionary{{Keys::mark, true}, {Keys::cover, true},
                                                           {Keys::predictedProcessTime, 200.0}, {Keys::contents, children}});
    contents.setValue(QStringLiteral("cached"),
                      Dictionary{{Keys::mark, true},
                                 {Keys::valueCache, Dictionary{{QStringLiteral("R1"), Dictionary{{QStringLiteral("size"), 1},
                                                                                               {QStringLiteral("name"), 2}}},
                                                               {QStringLiteral("R2"), Dictionary{{QStringLiteral("size"), 1}}}}}});
    database->collectGarbageWithRuleIDs({QStringLiteral("R1")}, {QStringLiteral("size")}, nullptr);

    EXPECT_FALSE(contents.contains(QStringLiteral("gone")));
    EXPECT_TRUE(contents.contains(QStringLiteral("moved-recently")));
    EXPECT_FALSE(contents.contains(QStringLiteral("moved-long-ago")));
    const Dictionary folder = contents.value(QStringLiteral("folder")).toDictionary();
    EXPECT_EQ(folder.value(Keys::contents).toDictionary().keys(),
              (std::vector<QString>{QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(folder.value(Keys::predictedProcessTime).toReal(), 50.0);
    EXPECT_TRUE(folder.value(Keys::shouldPoll).toBool());
    EXPECT_FALSE(folder.contains(Keys::mark));
    EXPECT_FALSE(folder.contains(Keys::cover));
    const Dictionary caches = contents.value(QStringLiteral("cached")).toDictionary().value(Keys::valueCache).toDictionary();
    EXPECT_FALSE(caches.contains(QStringLiteral("R2")));
    EXPECT_EQ(caches.value(QStringLiteral("R1")).toDictionary().keys(), std::vector<QString>{QStringLiteral("size")});
    EXPECT_TRUE(database->isDirty());

    contents.setValue(QStringLiteral("deferred"), Dictionary{{Keys::forceDeferred, true}, {Keys::mark, true}});
    database->clean();
    EXPECT_FALSE(contents.value(QStringLiteral("deferred")).toDictionary().contains(Keys::forceDeferred));
}

// Folders inside folders: the innermost is folded first, so its earliest
// time reaches every folder above it; a descended folder that was not seen
// goes as a whole, and the disposal block is asked about each unseen entry.
TEST_F(FileDBTest, GarbageCollectionFoldsNestedFoldersFromTheInnermostUp)
{
    auto database = DB::initWithPath(root);
    Dictionary contents = database->root().value(Keys::contents).toDictionary();
    Dictionary inner{{QStringLiteral("leaf"), Dictionary{{Keys::mark, true}, {Keys::predictedProcessTime, 5.0}}},
                     {QStringLiteral("gone"), Dictionary{{Keys::predictedProcessTime, 1.0}}}};
    Dictionary stale{{QStringLiteral("x"), Dictionary{{Keys::mark, true}, {Keys::predictedProcessTime, 2.0}}}};
    Dictionary outer{{QStringLiteral("inner"), Dictionary{{Keys::mark, true}, {Keys::cover, true},
                                                          {Keys::predictedProcessTime, 200.0}, {Keys::contents, inner}}},
                     {QStringLiteral("stale"), Dictionary{{Keys::cover, true}, {Keys::contents, stale}}}};
    contents.setValue(QStringLiteral("outer"), Dictionary{{Keys::mark, true}, {Keys::cover, true},
                                                          {Keys::predictedProcessTime, 300.0}, {Keys::contents, outer}});
    contents.setValue(QStringLiteral("top"), Dictionary{{Keys::mark, true}});
    QStringList disposed;
    database->collectGarbageWithRuleIDs({}, {}, [&disposed](const QString& name, Dictionary&) {
        disposed.append(name);
        return false;
    });

    EXPECT_EQ(contents.keys(), (std::vector<QString>{QStringLiteral("outer"), QStringLiteral("top")}));
    const Dictionary outerEntry = contents.value(QStringLiteral("outer")).toDictionary();
    EXPECT_EQ(outerEntry.value(Keys::contents).toDictionary().keys(), std::vector<QString>{QStringLiteral("inner")});
    EXPECT_EQ(outerEntry.value(Keys::predictedProcessTime).toReal(), 5.0);
    const Dictionary innerEntry = outer.value(QStringLiteral("inner")).toDictionary();
    EXPECT_EQ(innerEntry.value(Keys::contents).toDictionary().keys(), std::vector<QString>{QStringLiteral("leaf")});
    EXPECT_EQ(innerEntry.value(Keys::predictedProcessTime).toReal(), 5.0);
    for (const Dictionary& entry : {outerEntry, innerEntry, contents.value(QStringLiteral("top")).toDictionary()}) {
        EXPECT_FALSE(entry.contains(Keys::mark));
        EXPECT_FALSE(entry.contains(Keys::cover));
    }
    disposed.sort();
    EXPECT_EQ(disposed, (QStringList{QStringLiteral("gone"), QStringLiteral("stale")}));
    EXPECT_TRUE(database->isDirty());
}

// A walk over many files that left many of them unseen: the map and the
// contents keep exactly the seen ones, findable, their marks gone.
TEST_F(FileDBTest, GarbageCollectionOfManyUnseenFilesKeepsTheSeenOnesFindable)
{
    auto database = DB::initWithPath(root);
    Dictionary contents = database->root().value(Keys::contents).toDictionary();
    Dictionary map = database->root().value(Keys::fileMap).toDictionary();
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i) {
        const bool seen = i % 3 == 0;
        const QString name = QStringLiteral("file %1").arg(i);
        const QString id = QStringLiteral("id %1").arg(i);
        contents.setValue(name, seen ? Dictionary{{Keys::fileID, id}, {Keys::mark, true}} : Dictionary{{Keys::fileID, id}});
        map.setValue(id, seen ? Dictionary{{Keys::name, name}, {Keys::mark, true}} : Dictionary{{Keys::name, name}});
    }
    database->collectGarbageWithRuleIDs({}, {}, nullptr);

    ASSERT_EQ(contents.count(), files / 3);
    ASSERT_EQ(map.count(), files / 3);
    for (int i = 0; i < files; ++i) {
        const QString id = QStringLiteral("id %1").arg(i);
        const QString name = QStringLiteral("file %1").arg(i);
        ASSERT_EQ(map.contains(id), i % 3 == 0) << i;
        ASSERT_EQ(contents.contains(name), i % 3 == 0) << i;
        if (i % 3 == 0) {
            EXPECT_EQ(map.value(id).toDictionary().keys(), std::vector<QString>{Keys::name}) << i;
            EXPECT_EQ(contents.value(name).toDictionary().keys(), std::vector<QString>{Keys::fileID}) << i;
        }
    }
    EXPECT_TRUE(database->isDirty());
}

TEST_F(FileDBTest, DamagedDatabasesAreKeptAsideByTheirWriterOnlyAndNeverOverwritten)
{
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"truncated", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Version</key><integer>3</in")},
        {"not a property list", QByteArray("\x00\x01garbage", 9)},
        {"foreign", platform::PropertyList::write(Dictionary{{QStringLiteral("Name"), 1}}, platform::PropertyListFormat::Xml)},
        {"contents of the wrong type",
         platform::PropertyList::write(Dictionary{{Keys::version, 3}, {Keys::contents, QStringLiteral("x")}},
                                       platform::PropertyListFormat::Xml)},
        {"a record of the wrong type",
         platform::PropertyList::write(Dictionary{{Keys::version, 3}, {Keys::contents, Dictionary{{QStringLiteral("a"), 5}}}},
                                       platform::PropertyListFormat::Xml)},
        {"a map of the wrong type",
         platform::PropertyList::write(Dictionary{{Keys::version, 3}, {Keys::fileMap, platform::Array()}},
                                       platform::PropertyListFormat::Xml)},
    };
    const QDir folder(QFileInfo(dbPath).path());
    for (const auto& c : cases) {
        ASSERT_TRUE(write(dbPath, c.data)) << c.what;
        // A reader (the previews) leaves the file to its worker.
        EXPECT_FALSE(DB::readWithPath(root, dbPath)) << c.what;
        EXPECT_EQ(read(dbPath), c.data) << c.what;
        EXPECT_TRUE(folder.entryList({QStringLiteral("folder.ferlodb.damaged-*")}).isEmpty()) << c.what;

        EXPECT_FALSE(DB::initWithPath(root, dbPath)) << c.what;
        EXPECT_FALSE(QFile::exists(dbPath)) << c.what;
        const QStringList aside = folder.entryList({QStringLiteral("folder.ferlodb.damaged-*")});
        ASSERT_EQ(aside.size(), 1) << c.what;
        const QString keptPath = folder.filePath(aside.first());
        EXPECT_EQ(read(keptPath), c.data) << c.what;
        ASSERT_TRUE(QFile::remove(keptPath));
    }
}

TEST_F(FileDBTest, TheJournalBringsBackActionsCompletedBeforeAKill)
{
    ASSERT_TRUE(QDir().mkpath(item(QStringLiteral("sub"))));
    ASSERT_TRUE(write(item(QStringLiteral("sub/a b")), "x"));
    {
        auto database = DB::initWithPath(root);
        database->setJournalPath(dbPath + QStringLiteral(".journal"));
        ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("sub/a b")), QString(), QStringLiteral("{sig\t1}")));
        ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("c")), QString(), QStringLiteral("{sig2}")));
        EXPECT_FALSE(database->journalCompletedAction(QStringLiteral("/elsewhere/x"), QString(), QStringLiteral("{sig}")));
        // A sibling whose name begins with the root's is no item of it.
        EXPECT_FALSE(database->journalCompletedAction(root + QStringLiteral("er/x"), QString(), QStringLiteral("{sig}")));
        EXPECT_FALSE(database->journalCompletedAction(root, QString(), QStringLiteral("{sig}")));
    }
    // A line cut short by the kill is left out.
    QFile journal(dbPath + QStringLiteral(".journal"));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("d\t{sig");
    journal.close();

    auto database = DB::initWithPath(root);
    database->setJournalPath(dbPath + QStringLiteral(".journal"));
    EXPECT_EQ(database->replayJournal(), 2);
    const Dictionary contents = database->root().value(Keys::contents).toDictionary();
    const Dictionary entry = contents.value(QStringLiteral("sub")).toDictionary().value(Keys::contents).toDictionary()
                                 .value(QStringLiteral("a b")).toDictionary();
    EXPECT_EQ(entry.value(Keys::ruleSignature).toArray().at(0).toString(), QStringLiteral("{sig\t1}"));
    EXPECT_FALSE(contents.contains(QStringLiteral("d")));
    ASSERT_TRUE(database->writeToFile(dbPath));
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral(".journal")));

    // The journal is kept open between lines: one removed by a write of the
    // database, or by anyone, is made again for the next line, and names
    // its rules by their keys again only once it declared them anew.
    const auto keyed = [](const char* name, const char* signature) {
        const QByteArray key = '~' + QCryptographicHash::hash(signature, QCryptographicHash::Sha256).left(8).toHex();
        return key + '\t' + signature + "\t\trule\t0\n" + name + '\t' + key + '\n';
    };
    ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("e")), QString(), QStringLiteral("{sig3}")));
    ASSERT_TRUE(QFile::remove(dbPath + QStringLiteral(".journal")));
    ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("f")), QString(), QStringLiteral("{sig4}")));
    EXPECT_EQ(read(dbPath + QStringLiteral(".journal")), keyed("f", "{sig4}"));
    ASSERT_TRUE(database->writeToFile(dbPath));
    ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("g")), QString(), QStringLiteral("{sig4}")));
    EXPECT_EQ(read(dbPath + QStringLiteral(".journal")), keyed("g", "{sig4}"));
}

// The journal names an item as it was before the actions: a copy, an alias
// or an archive leaves the item's data on the new file outside the root,
// and a rename leaves it under another name.
TEST_F(FileDBTest, TheJournalNamesTheItemAsItWasBeforeItsActions)
{
    for (const char* name : {"kept", "renamed", "replaced", "gone"})
        ASSERT_TRUE(write(item(QString::fromLatin1(name)), name));
    QHash<QString, QString> ids;
    for (const char* name : {"kept", "renamed", "replaced", "gone"})
        ids.insert(QString::fromLatin1(name), ComVantorel_FerloRuleEngine::fileIDForPath(item(QString::fromLatin1(name))));
    const QString outside = QFileInfo(dbPath).path() + QStringLiteral("/copies/kept");
    {
        auto database = DB::initWithPath(root);
        database->setJournalPath(dbPath + QStringLiteral(".journal"));
        for (const char* name : {"kept", "renamed", "replaced", "gone"}) {
            const QString path = item(QString::fromLatin1(name));
            // The copy's path, where the item's data object points after the action.
            ASSERT_TRUE(database->journalCompletedAction(path, ids.value(QString::fromLatin1(name)), QStringLiteral("{s}"),
                                                         QString::fromLatin1(name) == QLatin1String("kept") ? outside : path));
        }
        // The renamed item is given the signature under its new name as well.
        ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("renamed")), ids.value(QStringLiteral("renamed")),
                                                     QStringLiteral("{r}"), item(QStringLiteral("new name"))));
    }
    ASSERT_TRUE(QFile::rename(item(QStringLiteral("renamed")), item(QStringLiteral("new name"))));
    ASSERT_TRUE(QFile::remove(item(QStringLiteral("replaced"))));
    ASSERT_TRUE(write(item(QStringLiteral("replaced")), "another item"));
    ASSERT_TRUE(QFile::remove(item(QStringLiteral("gone"))));

    auto database = DB::initWithPath(root);
    database->setJournalPath(dbPath + QStringLiteral(".journal"));
    EXPECT_EQ(database->replayJournal(), 6);
    Dictionary contents = database->root().value(Keys::contents).toDictionary();
    const auto signatures = [&](const QString& name) {
        QStringList found;
        for (const Value& value : contents.value(name).toDictionary().value(Keys::ruleSignature).toArray())
            found << value.toString();
        return found;
    };
    EXPECT_EQ(signatures(QStringLiteral("kept")), QStringList{QStringLiteral("{s}")});
    // Another item now has the name: the record stays its old item's, as a
    // database written before the kill held it, for the walk to give to an
    // item saved in its place or to follow its own item elsewhere.
    EXPECT_EQ(signatures(QStringLiteral("replaced")), QStringList{QStringLiteral("{s}")});
    EXPECT_EQ(contents.value(QStringLiteral("replaced")).toDictionary().value(Keys::fileID).toString(),
              ids.value(QStringLiteral("replaced")));
    // The renamed item takes with it what its record knew ("{s}", done before the rename).
    EXPECT_EQ(signatures(QStringLiteral("new name")), (QStringList{QStringLiteral("{r}"), QStringLiteral("{s}")}));
    // The old name's record carries the identity, so the walk follows the rename to it.
    EXPECT_EQ(contents.value(QStringLiteral("gone")).toDictionary().value(Keys::fileID).toString(), ids.value(QStringLiteral("gone")));
    // The file map points at the name the item stands at now.
    const Dictionary map = database->root().value(Keys::fileMap).toDictionary();
    EXPECT_EQ(map.value(ids.value(QStringLiteral("renamed"))).toDictionary().value(Keys::name).toString(),
              QStringLiteral("new name"));
}

// A copy's note in the journal: a kill before its rule's run completed
// leaves it, and loading puts it into the record of the item copied, for
// the next run to find the copy there. A run journaled as completed, an item
// gone and another item under the name leave no note; the lines of earlier
// versions replay as before, and the notes are not counted as replayed.
TEST_F(FileDBTest, TheJournalKeepsWhereACopyWentUntilItsRuleCompletes)
{
    const QString copies = QFileInfo(dbPath).path() + QStringLiteral("/copies");
    for (const char* name : {"cut short", "completed", "replaced", "gone", "old"})
        ASSERT_TRUE(write(item(QString::fromLatin1(name)), name));
    const auto idOf = [this](const char* name) { return ComVantorel_FerloRuleEngine::fileIDForPath(item(QString::fromLatin1(name))); };
    const QString cutShortID = idOf("cut short");
    {
        auto database = DB::initWithPath(root);
        database->setJournalPath(dbPath + QStringLiteral(".journal"));
        for (const char* name : {"cut short", "completed", "replaced", "gone"})
            ASSERT_TRUE(database->journalCopyDestination(item(QString::fromLatin1(name)), idOf(name), QStringLiteral("{c\t1}"),
                                                         copies + QLatin1Char('/') + QString::fromLatin1(name)));
        ASSERT_TRUE(database->journalCompletedAction(item(QStringLiteral("completed")), idOf("completed"), QStringLiteral("{c\t1}"),
                                                     copies + QStringLiteral("/completed")));
        // Without an identity too, for a second copy of the same run.
        ASSERT_TRUE(database->journalCopyDestination(item(QStringLiteral("cut short")), QString(), QStringLiteral("{c\t1}"),
                                                     copies + QStringLiteral("/cut short 2")));
        EXPECT_FALSE(database->journalCopyDestination(QStringLiteral("/elsewhere/x"), QString(), QStringLiteral("{c}"), copies));
        EXPECT_FALSE(database->journalCopyDestination(item(QStringLiteral("old")), QString(), QStringLiteral("{c}"),
                                                      QStringLiteral("relative/path")));
    }
    // Four fields, percent-encoded as those of the other lines, the rule
    // named by the key its declaration gave it.
    const auto encoded = [](const QString& text) { return text.toUtf8().toPercentEncoding("/ ()[]{},:;=+-_.!@#$&'~"); };
    const QByteArray key = '~' + QCryptographicHash::hash("{c\t1}", QCryptographicHash::Sha256).left(8).toHex();
    EXPECT_TRUE(read(dbPath + QStringLiteral(".journal"))
                    .startsWith(key + '\t' + encoded(QStringLiteral("{c\t1}")) + "\t\trule\t0\n"
                                + encoded(QStringLiteral("cut short")) + '\t' + key + '\t' + encoded(cutShortID)
                                + '\t' + encoded(copies + QStringLiteral("/cut short")) + '\n'));
    QFile journal(dbPath + QStringLiteral(".journal"));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("old\t{o}\n");
    journal.close();
    ASSERT_TRUE(QFile::remove(item(QStringLiteral("replaced"))));
    ASSERT_TRUE(write(item(QStringLiteral("replaced")), "another item"));
    ASSERT_TRUE(QFile::remove(item(QStringLiteral("gone"))));

    auto database = DB::initWithPath(root);
    database->setJournalPath(dbPath + QStringLiteral(".journal"));
    EXPECT_EQ(database->replayJournal(), 2) << "the completed run and the line of an earlier version";
    EXPECT_TRUE(database->isDirty());
    const Dictionary contents = database->root().value(Keys::contents).toDictionary();
    const auto notes = [&](const QString& name) {
        QStringList found;
        for (const Value& note : contents.value(name).toDictionary().value(Keys::copyDestinations).toArray())
            found << note.toDictionary().value(Keys::ruleSignature).toString() + QLatin1Char(' ')
                         + note.toDictionary().value(QStringLiteral("Path")).toString();
        return found;
    };
    EXPECT_EQ(notes(QStringLiteral("cut short")),
              (QStringList{QStringLiteral("{c\t1} ") + copies + QStringLiteral("/cut short"),
                           QStringLiteral("{c\t1} ") + copies + QStringLiteral("/cut short 2")}));
    EXPECT_EQ(contents.value(QStringLiteral("cut short")).toDictionary().value(Keys::fileID).toString(), cutShortID);
    EXPECT_EQ(notes(QStringLiteral("completed")), QStringList());
    EXPECT_EQ(notes(QStringLiteral("replaced")), QStringList());
    EXPECT_EQ(notes(QStringLiteral("gone")), QStringList());
    EXPECT_EQ(contents.value(QStringLiteral("old")).toDictionary().value(Keys::ruleSignature).toArray().at(0).toString(),
              QStringLiteral("{o}"));
}

} // namespace
