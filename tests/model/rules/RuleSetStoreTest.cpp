// Rule sets between memory and disk, with real files in a temporary home:
// the local database per machine, what each dirty bit writes, folders that
// share one rules file and keep their own switches, refreshes that keep or
// take a changed shared file, sets that could not be read (never written,
// always reported), deleting and moving sets, and the worker's reloads.

#include "model/rules/LocalRulesDatabase.h"
#include "model/rules/RulesFile.h"

#include "pemmet/FileAlias.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/NotificationCenter.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/pemmet/LogCapture.h"

#include <QFileInfo>

using Set = ComVantorel_FerloRuleSet;
using Database = ComVantorel_FerloLocalRulesDatabase;
using platform::Value;

namespace {

// Helpers for tests that go back and forth between cached sets and their files. Set keeps loaded
// sets in a cache; deleteAllRules empties it and leaves the files alone, so the next
// ruleSetForFolder reads from disk. Tests call it whenever they want to see what was really
// stored.
class RuleSetStore : public ManualClockRuleSetFixture {
protected:
    // A folder with a flushed set of the given rules.
    ComVantorel_FerloFolder::Ptr folderWithRules(const QString& name, const QStringList& ruleNames)
    {
        auto folder = watchedFolder(name);
        // The set is new and in the cache, and rules() hands out its live array, so the rules
        // appended below belong to the set when it is flushed. Afterwards both the rules file and
        // the database exist.
        auto set = Set::generateNewRuleSetForFolder(folder);
        for (const QString& ruleName : ruleNames)
            set->rules().append(Value(ruletest::stampRule(ruleName, ruleName + QStringLiteral(".txt"))));
        platform::Error error;
        EXPECT_TRUE(set->flushWithError(&error)) << error.toString().toStdString();
        return folder;
    }

    static platform::Dictionary database(const ComVantorel_FerloFolder& folder)
    {
        // A failed read is recorded as a failure and gives an empty dictionary, so the caller's
        // checks on keys fail plainly instead of dereferencing nothing.
        platform::Error error;
        const auto read = Database::read(folder, &error);
        EXPECT_TRUE(read) << error.toString().toStdString();
        return read.value_or(platform::Dictionary());
    }

    static void writeDatabase(const ComVantorel_FerloFolder& folder, const platform::Dictionary& contents)
    {
        // Writes behind the back of the cache: a set already loaded does not notice. Empty the
        // cache first, or read with readRuleSetForFolder.
        ASSERT_TRUE(writeFile(Database::pathForFolder(folder), platform::KeyedArchiver::archivedData(Value(contents))));
    }

    static QStringList names(const ComVantorel_FerloRuleSetPtr& set)
    {
        // Keeps the order of the set, so comparisons with a list also check the order of the
        // rules.
        QStringList list;
        for (const auto& rule : set->ruleList())
            list << rule->name();
        return list;
    }

    static QList<bool> switches(const ComVantorel_FerloRuleSetPtr& set)
    {
        // The switch is asked of the set and not of the rule, because folders that share a rules
        // file hold the same rules with different switches.
        QList<bool> list;
        for (const auto& rule : set->ruleList())
            list << set->isRuleActive(*rule);
        return list;
    }

    // Follows the freedesktop.org trash layout, in which deleted files lie under "files" with
    // their names.
    QString trashed(const QString& name) const { return dataHome + QStringLiteral("/Trash/files/") + name; }
};

TEST_F(RuleSetStore, EachDirtyBitWritesWhatItSays)
{
    const auto folder = folderWithRules(QStringLiteral("Inbox"), {QStringLiteral("First")});
    const QString rulesPath = Set::_ruleSetFilePathForFolder(*folder);
    const QString dbPath = Set::_ruleSetDBFilePathForFolder(*folder);
    const auto set = Set::ruleSetForFolder(folder);

    // The database is expected after every case; only the rules file depends on the bit.
    struct Case {
        quint64 bits;
        bool rulesWritten;
    } cases[] = {{Set::localDatabaseBit, false}, {Set::localFileBit, true}, {Set::sharedFileBit, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // The result is not asserted because the file may be gone already: the first case removes
        // it and writes only the database, so the second finds nothing to remove. The database is
        // rewritten in every pass and has to be there.
        QFile::remove(rulesPath);
        ASSERT_TRUE(QFile::remove(dbPath));
        set->addToDirtyMask(c.bits);
        ASSERT_TRUE(Set::flushRuleSets());
        EXPECT_EQ(QFileInfo::exists(rulesPath), c.rulesWritten);
        EXPECT_TRUE(QFileInfo::exists(dbPath));
        // A flush that succeeds clears the mask, so the next case starts with its own bit alone.
        EXPECT_EQ(set->dirtyMask(), 0u);
    }

    // The database of a set that shares nothing and was never synced.
    set->setLastSyncTime(std::nullopt);
    set->addToDirtyMask(Set::localDatabaseBit);
    ASSERT_TRUE(Set::flushRuleSets());
    const platform::Dictionary db = database(*folder);
    // Values that do not apply are left out of the dictionary, not stored as null or as an empty
    // string.
    EXPECT_FALSE(db.contains(Database::rulesFileKey));
    EXPECT_FALSE(db.contains(Database::lastSyncTimeKey));
    EXPECT_EQ(db.value(Database::versionKey).toInteger(), 1);
    // Switches are nested: the rules dictionary is keyed by rule identifier, and each entry is a
    // dictionary holding the active flag.
    EXPECT_TRUE(db.value(Database::rulesKey)
                    .toDictionary()
                    .value(set->ruleList()[0]->identifierString())
                    .toDictionary()
                    .value(Database::activeKey)
                    .toBool());
}

TEST_F(RuleSetStore, TheDatabaseSwitchesRulesAndCarriesTheOptions)
{
    const auto folder = folderWithRules(QStringLiteral("Inbox"), {QStringLiteral("Listed"), QStringLiteral("Unlisted")});
    const auto written = Set::ruleSetForFolder(folder);
    // The identifier is needed to write a database that names this rule; the position in the list
    // plays no part in the match.
    const QString listed = written->ruleList()[0]->identifierString();
    // Without this the lookup below would return the cached set and ignore the database written
    // next.
    Set::deleteAllRules();

    // A later database version reads like the first; a rule it does not list is off.
    writeDatabase(*folder, {{Database::versionKey, 2},
                            {Database::rulesKey, platform::Dictionary{{listed, platform::Dictionary{{Database::activeKey, true}}}}},
                            {Database::optionsKey, platform::Dictionary{{Set::purgeDupesOption, true}}}});
    const auto set = Set::ruleSetForFolder(folder);
    EXPECT_EQ(switches(set), (QList<bool>{true, false}));
    EXPECT_TRUE(set->options().value(Set::purgeDupesOption).toBool());
    // Of two rules one is on, so the count is 1 and there are inactive rules at the same time.
    EXPECT_EQ(set->activeRuleCount(), 1u);
    EXPECT_TRUE(set->hasInactiveRules());

    // A database without switches asks for the set to be written again.
    Set::deleteAllRules();
    writeDatabase(*folder, {{Database::versionKey, 1}});
    platform::Error error;
    // The shared bit is asked for, not only the database bit, so the rules file is written again
    // together with the missing switches.
    EXPECT_TRUE(Set::readRuleSetForFolder(folder, &error)->dirtyMask() & Set::sharedFileBit);
}

TEST_F(RuleSetStore, AnOptionSetOnASetReadWithoutOptionsIsStored)
{
    const auto folder = folderWithRules(QStringLiteral("Downloads"), {QStringLiteral("Only")});
    Set::deleteAllRules();
    // The empty rules dictionary matters: without that key the load itself would mark the set for
    // writing, and the flush below would prove nothing about setOption.
    writeDatabase(*folder, {{Database::versionKey, 1}, {Database::rulesKey, platform::Dictionary()}});

    const auto set = Set::ruleSetForFolder(folder);
    // Has to create the missing options and also mark the set as changed. If either were left out,
    // the database read below would lack the option.
    set->setOption(true, Set::purgePartialDownloadsOption);
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_TRUE(database(*folder).value(Database::optionsKey).toDictionary().value(Set::purgePartialDownloadsOption).toBool());
}

TEST_F(RuleSetStore, ASetThatCouldNotBeReadIsNeverWrittenAndSaysSo)
{
    const auto folder = folderWithRules(QStringLiteral("Inbox"), {QStringLiteral("Keep me")});
    const QString rulesPath = Set::_ruleSetFilePathForFolder(*folder);
    const QByteArray rulesBefore = readAll(rulesPath);
    Set::deleteAllRules();
    // Only the database is damaged and the rules file is still good. Even so the set counts as
    // unreadable, since its switches are unknown.
    ASSERT_TRUE(writeFile(Set::_ruleSetDBFilePathForFolder(*folder), "not a database"));

    const auto set = Set::ruleSetForFolder(folder);
    ASSERT_TRUE(set->readError());
    // The set is blank although the rules exist on disk. Writing it out would replace them with
    // nothing, which is why a read error blocks the flush.
    EXPECT_TRUE(set->rules().isEmpty());
    set->rules().append(Value(ruletest::stampRule(QStringLiteral("Typed into the blank set"), QStringLiteral("x"))));
    set->dirty();

    EXPECT_FALSE(Set::flushRuleSets()) << "the first failure is reported";
    EXPECT_TRUE(set->syncError());
    // A result of true therefore does not mean that everything was written. Code that needs to
    // know has to look at syncError or the dirty mask.
    EXPECT_TRUE(Set::flushRuleSets()) << "the same failure again is not reported twice";
    EXPECT_NE(set->dirtyMask(), 0u) << "the changes stay pending";
    EXPECT_EQ(readAll(rulesPath), rulesBefore);
    EXPECT_EQ(readAll(Set::_ruleSetDBFilePathForFolder(*folder)), QByteArray("not a database"));

    // A new folder with no files at all gets a blank set that is not written either.
    const auto fresh = Set::ruleSetForFolder(watchedFolder(QStringLiteral("Fresh")));
    ASSERT_TRUE(fresh->readError());
    // Having no files is also a read error, told apart from damage by its code.
    EXPECT_EQ(fresh->readError()->code, ENOENT);
}

TEST_F(RuleSetStore, AFlushThatCannotWriteFailsWithAnError)
{
    const auto folder = folderWithRules(QStringLiteral("Inbox"), {QStringLiteral("Only")});
    const auto set = Set::ruleSetForFolder(folder);
    // The program's data folder becomes a file: nothing can be written below it.
    const QString support = QFileInfo(Set::_ruleSetFilePathForFolder(*folder)).path();
    // A plain file in place of the folder makes creating directories fail whatever the permissions
    // are, so the test also holds when run as root.
    ASSERT_TRUE(QDir(support).removeRecursively());
    ASSERT_TRUE(writeFile(support, "in the way"));

    // Even a flush of the database alone needs the folder, and says which.
    for (const quint64 bits : {quint64(Set::localDatabaseBit), quint64(Set::allBits)}) {
        SCOPED_TRACE(bits);
        // The bit of the first pass is still pending because its flush failed; the second pass
        // adds the others to it.
        set->addToDirtyMask(bits);
        // Captured anew in each pass, so the message looked for below comes from this flush and
        // not from the previous one.
        PemmetLogCapture log;
        platform::Error error;
        EXPECT_FALSE(set->flushWithError(&error));
        EXPECT_TRUE(error.isSet());
        EXPECT_TRUE(set->syncError());
        EXPECT_NE(set->dirtyMask(), 0u);
        // The logged path is that of the rules file even when only the database was to be written.
        EXPECT_TRUE(log.text().contains(QStringLiteral("Could not create directories for path %1: %2")
                                            .arg(Set::_ruleSetFilePathForFolder(*folder), error.description)))
            << log.text().toStdString();
    }
}

TEST_F(RuleSetStore, TwoFoldersShareOneRulesFileAndKeepTheirOwnSwitches)
{
    const auto home = folderWithRules(QStringLiteral("Home"), {QStringLiteral("Bills"), QStringLiteral("Photos")});
    const QString shared = work + QStringLiteral("/Sync/Shared.ferlorules");
    platform::Error error;
    // Syncing to a file that does not exist yet creates it from the rules of this folder.
    ASSERT_TRUE(Set::ruleSetForFolder(home)->syncToFile(shared, &error)) << error.toString().toStdString();
    const auto office = watchedFolder(QStringLiteral("Office"));
    // The second folder has no rules of its own and takes those of the file, without the file
    // being rewritten from an empty set.
    ASSERT_TRUE(Set::syncRuleSetForFolder(office, shared, &error)) << error.toString().toStdString();

    auto homeSet = Set::ruleSetForFolder(home);
    auto officeSet = Set::ruleSetForFolder(office);
    // Both sets hold one and the same array, not equal copies. This is what makes a change in one
    // folder visible in the other without a reload.
    EXPECT_TRUE(homeSet->rules().isSameObject(officeSet->rules()));
    EXPECT_EQ(names(officeSet), names(homeSet));

    // Each folder switches the shared rules its own way.
    homeSet->setRuleActive(homeSet->ruleList()[0], true);
    homeSet->setRuleActive(homeSet->ruleList()[1], false);
    officeSet->setRuleActive(officeSet->ruleList()[0], false);
    officeSet->setRuleActive(officeSet->ruleList()[1], true);
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(switches(homeSet), (QList<bool>{true, false}));
    EXPECT_EQ(switches(officeSet), (QList<bool>{false, true}));

    // A rule added in one folder is the other's too.
    homeSet->rules().append(Value(ruletest::stampRule(QStringLiteral("Scans"), QStringLiteral("scan.pdf"))));
    // Appending goes to the array and not through the set, so the set has to be told that it
    // changed.
    homeSet->dirty();
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(names(officeSet), (QStringList{"Bills", "Photos", "Scans"}));

    // As a new process sees them: the same rules, each folder's switches.
    homeSet.reset();
    officeSet.reset();
    // The local pointers are released first. Together with emptying the cache this leaves no set
    // holding the shared array, so the rules have to come from disk.
    Set::deleteAllRules();
    // Loaded in the opposite order to before, so whichever folder happens to come first must not
    // decide the switches of both.
    const auto officeAgain = Set::ruleSetForFolder(office);
    const auto homeAgain = Set::ruleSetForFolder(home);
    EXPECT_EQ(names(homeAgain), (QStringList{"Bills", "Photos", "Scans"}));
    // Only the first two rules are compared, because the test gives "Scans" no switch of its own.
    EXPECT_EQ(switches(homeAgain).mid(0, 2), (QList<bool>{true, false}));
    EXPECT_EQ(switches(officeAgain).mid(0, 2), (QList<bool>{false, true}));
    // Flushing after a load could write one folder's switches into the other's database. The
    // second reload below would show it.
    ASSERT_TRUE(Set::flushRuleSets());
    Set::deleteAllRules();
    EXPECT_EQ(switches(Set::ruleSetForFolder(home)).mid(0, 2), (QList<bool>{true, false}));
    EXPECT_EQ(switches(Set::ruleSetForFolder(office)).mid(0, 2), (QList<bool>{false, true}));
}

// Two folders syncing with one shared file, flushed and in step.
class SharedRefresh : public RuleSetStore {
protected:
    void SetUp() override
    {
        // The order matters: home creates the shared file, office then joins it, and the last
        // flush leaves nothing pending. Tests can so tell their own changes from those of the
        // set-up.
        RuleSetStore::SetUp();
        home = folderWithRules(QStringLiteral("Home"), {QStringLiteral("Bills")});
        shared = work + QStringLiteral("/Sync/Shared.ferlorules");
        platform::Error error;
        ASSERT_TRUE(Set::ruleSetForFolder(home)->syncToFile(shared, &error));
        office = watchedFolder(QStringLiteral("Office"));
        ASSERT_TRUE(Set::syncRuleSetForFolder(office, shared, &error));
        ASSERT_TRUE(Set::flushRuleSets());
    }

    // Another machine writes the shared file with the rules named `names`.
    void changeSharedFile(const QStringList& names)
    {
        // The clock moves before and after the write. With a last sync at 0, the file is stamped
        // 60 and the test goes on at 120, so no two events share a time and "changed since the
        // last sync" is clear.
        manualClock.advance(60);
        // This set has no folder, so it stays out of the queue, and the file is written directly
        // through the rules file functions. The cached sets of this machine learn nothing of it.
        auto other = std::make_shared<Set>();
        for (const QString& name : names)
            other->rules().append(Value(ruletest::stampRule(name, name)));
        other->setLastModificationTime(platform::Clock::currentDate());
        platform::Error error;
        ASSERT_TRUE(ComVantorel_FerloRulesFile::write(shared, ComVantorel_FerloRulesFile::fileData(*other, &error), &error));
        manualClock.advance(60);
    }

    // This machine edits the home folder's rules and saves them locally only.
    void editHomeLocally()
    {
        // The same spacing as in changeSharedFile, so that the two helpers can be called in either
        // order.
        manualClock.advance(60);
        auto set = Set::ruleSetForFolder(home);
        set->rules().append(Value(ruletest::stampRule(QStringLiteral("Local"), QStringLiteral("local"))));
        // The local bit leaves the shared file and the last sync time as they were, which makes
        // the folder look changed since it last synced.
        set->addToDirtyMask(Set::localFileBit);
        ASSERT_TRUE(set->flush());
        manualClock.advance(60);
    }

    // The folder whose rules created the shared file; most tests act on it and then look at office
    // to see the effect on the other user of the file.
    ComVantorel_FerloFolder::Ptr home;
    ComVantorel_FerloFolder::Ptr office;
    QString shared;
};

TEST_F(SharedRefresh, TheLocalBitWritesTheCopyAndTheSharedBitBothFiles)
{
    const auto set = Set::ruleSetForFolder(home);
    const QString copy = Set::_ruleSetFilePathForFolder(*home);
    const QByteArray sharedBefore = readAll(shared);
    const auto syncedBefore = set->lastSyncTime();
    // Moves time on so that an updated sync time would differ from the old one; otherwise the
    // comparison below could not tell.
    manualClock.advance(60);
    set->rules().append(Value(ruletest::stampRule(QStringLiteral("New"), QStringLiteral("new"))));

    set->addToDirtyMask(Set::localFileBit);
    ASSERT_TRUE(set->flush());
    EXPECT_EQ(readAll(shared), sharedBefore);
    // The copy starts with a header of fixed length. What follows it has to be exactly the archive
    // of the set as it is now, the new rule included.
    EXPECT_EQ(readAll(copy).mid(ComVantorel_FerloRulesFile::headerLength),
              ComVantorel_FerloRulesFile::archiveData(*set, nullptr));
    EXPECT_EQ(set->lastSyncTime(), syncedBefore);

    set->addToDirtyMask(Set::sharedFileBit);
    ASSERT_TRUE(set->flush());
    // The bytes are the same for these rules. Once a rule names a folder the two files differ, as
    // the last test shows.
    EXPECT_EQ(readAll(shared), readAll(copy));
    // The manual clock stands still during the flush, so the sync time can be compared exactly.
    EXPECT_EQ(set->lastSyncTime(), std::optional(platform::Clock::currentDate()));
}

TEST_F(SharedRefresh, OnlyTheSharedFileChangedTakesItForEveryFolder)
{
    changeSharedFile({QStringLiteral("Remote")});
    int asked = 0;
    platform::Error error;
    // The handler counts its calls and answers false, meaning keep. If it were asked by mistake,
    // both the count and the names below would be wrong.
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(names(Set::ruleSetForFolder(home)), QStringList{"Remote"});
    // Only home was refreshed. Office follows because both use the same rules.
    EXPECT_EQ(names(Set::ruleSetForFolder(office)), QStringList{"Remote"});
}

TEST_F(SharedRefresh, BothChangedAsksAndKeepsOrTakes)
{
    editHomeLocally();
    changeSharedFile({QStringLiteral("Remote")});
    // Held so that the next check can tell keeping the same object from loading an equal one.
    const auto cached = Set::ruleSetForFolder(home);

    platform::Error error;
    // False keeps the rules of this machine.
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error, [] { return false; }));
    EXPECT_EQ(Set::ruleSetForFolder(home), cached);
    EXPECT_EQ(names(cached), (QStringList{"Bills", "Local"}));
    // Keeping marks every bit, so the next flush overwrites the shared file. Without that the
    // remote rules would stay there and the question would come up again.
    EXPECT_EQ(cached->dirtyMask() & Set::allBits, quint64(Set::allBits));
    ASSERT_TRUE(Set::flushRuleSets());
    // Read straight from the path, which goes past the cache and shows what another machine would
    // get.
    EXPECT_EQ(names(Set::readRuleSetFromFile(shared, nullptr, &error)), (QStringList{"Bills", "Local"}))
        << "the kept copy goes to the shared file";

    // This time the shared file changes first and the local edit is the later one. The remote
    // rules are still taken, so it is the answer that decides and not the newer time.
    changeSharedFile({QStringLiteral("Remote again")});
    editHomeLocally();
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error, [] { return true; }));
    EXPECT_EQ(names(Set::ruleSetForFolder(home)), QStringList{"Remote again"});
    EXPECT_EQ(names(Set::ruleSetForFolder(office)), QStringList{"Remote again"});

    // Without a handler (as when a folder starts to sync with a file) the
    // copy read again is taken.
    changeSharedFile({QStringLiteral("Remote third")});
    editHomeLocally();
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error));
    EXPECT_EQ(names(Set::ruleSetForFolder(home)), QStringList{"Remote third"});
}

TEST_F(SharedRefresh, AnUnreadableSharedFileShowsTheOwnCopyAndWritesNothing)
{
    QByteArray bytes = readAll(shared);
    // Flips one bit near the end and keeps the length, so the file can only be recognised as
    // damaged by its content.
    bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 1); // a sync still under way
    ASSERT_TRUE(writeFile(shared, bytes));

    platform::Error error;
    EXPECT_FALSE(Set::refreshRuleSetForFolder(home, &error));
    EXPECT_EQ(error.code, 902);

    // Gives back a set and an error together: a result that is not null does not mean the shared
    // file was read.
    const auto read = Set::readRuleSetForFolder(home, &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(error.code, 902);
    ASSERT_TRUE(read->readError());
    // The set carries a different code from the call: 902 tells about the shared file, while 900
    // stays on the set and blocks its writing.
    EXPECT_EQ(read->readError()->code, 900);
    EXPECT_EQ(names(read), QStringList{"Bills"});

    // Loads through the cache this time, as the program does, to show that the block on writing
    // holds there too.
    Set::deleteAllRules();
    const auto shown = Set::ruleSetForFolder(home);
    shown->dirty();
    EXPECT_FALSE(Set::flushRuleSets());
    EXPECT_EQ(readAll(shared), bytes) << "the own copy never overwrites the shared file";
}

TEST_F(SharedRefresh, StoppingToShareKeepsTheRulesAndSwitches)
{
    auto homeSet = Set::ruleSetForFolder(home);
    // Switched off so that a set falling back to rules that are all on would be noticed after the
    // reload.
    homeSet->setRuleActive(homeSet->ruleList()[0], false);
    platform::Error error;
    // A null path ends the sharing. Nothing is flushed before the cache is emptied below, so this
    // call has to save the result itself.
    ASSERT_TRUE(homeSet->syncToFile(QString(), &error)) << error.toString().toStdString();
    EXPECT_FALSE(homeSet->usesSharedFile());
    // The array has to be separated; otherwise later edits in home would still reach office.
    EXPECT_FALSE(homeSet->rules().isSameObject(Set::ruleSetForFolder(office)->rules()));

    Set::deleteAllRules();
    const auto reloaded = Set::ruleSetForFolder(home);
    EXPECT_FALSE(reloaded->usesSharedFile());
    EXPECT_EQ(names(reloaded), QStringList{"Bills"});
    EXPECT_EQ(switches(reloaded), QList<bool>{false});
    EXPECT_TRUE(QFileInfo::exists(shared));
}

TEST_F(SharedRefresh, DeletingKeepsTheSharedFileAndTheTableWhileAFolderStillUsesIt)
{
    Set::deleteRuleSetForFolder(home);
    EXPECT_TRUE(QFileInfo::exists(shared));
    // Only the files of this folder go away, and they go to the trash, where they can be restored.
    EXPECT_FALSE(QFileInfo::exists(Set::_ruleSetDBFilePathForFolder(*home)));
    EXPECT_TRUE(QFileInfo::exists(trashed(QFileInfo(Set::_ruleSetDBFilePathForFolder(*home)).fileName())));

    const auto third = watchedFolder(QStringLiteral("Third"));
    platform::Error error;
    ASSERT_TRUE(Set::syncRuleSetForFolder(third, shared, &error));
    // The new folder joins the array office is using. If deleting home had dropped the shared
    // table, third would have loaded a second array and edits would no longer meet.
    EXPECT_TRUE(Set::ruleSetForFolder(third)->rules().isSameObject(Set::ruleSetForFolder(office)->rules()));
}

TEST_F(RuleSetStore, DeletingAndMovingPutTheOldFilesInTheTrash)
{
    const auto old = folderWithRules(QStringLiteral("Old"), {QStringLiteral("Moves")});
    const QString oldRules = Set::_ruleSetFilePathForFolder(*old);
    const auto set = Set::ruleSetForFolder(old);
    const auto renamed = watchedFolder(QStringLiteral("Renamed"));

    Set::changeRuleSetForFolder(old, renamed);
    EXPECT_FALSE(QFileInfo::exists(oldRules));
    EXPECT_TRUE(QFileInfo::exists(trashed(QFileInfo(oldRules).fileName())));
    // The set is moved, not copied: the object obtained under the old folder now answers for the
    // new one.
    EXPECT_EQ(Set::ruleSetForFolder(renamed), set);
    EXPECT_EQ(set->folder(), renamed);
    // The old files are in the trash by now, so the rules have to be written under the new folder
    // before the cache is emptied.
    ASSERT_TRUE(Set::flushRuleSets());
    Set::deleteAllRules();
    EXPECT_EQ(names(Set::ruleSetForFolder(renamed)), QStringList{"Moves"});
}

TEST_F(RuleSetStore, QueriesOverOneSetAndOverEveryCachedSet)
{
    const auto archive = watchedFolder(QStringLiteral("Archive"));
    const auto tagged = [&](const QString& name, const QStringList& tags) {
        auto rule = ruletest::stampRule(name, name);
        platform::Array list;
        for (const QString& tag : tags)
            list.append(Value(tag));
        rule->criteria().append(Value(ruletest::leaf("tags", ComVantorel_FerloOperator(ComVantorel_FerloOperator::equalTo,
                                                                                        ComVantorel_FerloOperator::direct),
                                                     Value(list))));
        // Points the rule's action at the archive folder, which makes that folder a referenced
        // one.
        rule->actionList().at(0)->setParameter(Value(archive));
        return rule;
    };
    for (const char* name : {"Home", "Office"}) {
        auto set = Set::generateNewRuleSetForFolder(watchedFolder(QString::fromLatin1(name)));
        set->rules().append(Value(tagged(QStringLiteral("Bills"), {QStringLiteral("Red"), QStringLiteral("Tax")})));
        set->rules().append(Value(tagged(QStringLiteral("Scans"), {QStringLiteral("Tax")})));
    }
    // Two sets with two rules of one action each give 2 x 2 = 4. Folders are not reduced to
    // distinct ones, unlike the tags below.
    EXPECT_EQ(Set::allReferencedFolders().count(), 4) << "one entry per action that names the folder";
    QStringList tags = Set::allReferencedTags();
    // Sorted because the test does not rely on the order of the tags. "Tax" occurs four times and
    // "Red" twice, and each is listed once.
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"Red", "Tax"}));

    auto deep = Set::generateNewRuleSetForFolder(watchedFolder(QStringLiteral("Deep")));
    EXPECT_EQ(deep->maxDirectoryDepth(), 0u) << "no rules";
    deep->rules().append(Value(ruletest::stampRule(QStringLiteral("Flat"), QStringLiteral("a"))));
    auto everyLevel = ruletest::stampRule(QStringLiteral("Every level"), QStringLiteral("b"));
    everyLevel->actionList().at(0)->options().setValue(QStringLiteral("allLevels"), true);
    deep->rules().append(Value(everyLevel));
    // A flat rule after the deep one makes sure that the largest depth wins and not that of the
    // last rule.
    deep->rules().append(Value(ruletest::stampRule(QStringLiteral("Flat again"), QStringLiteral("c"))));
    EXPECT_EQ(deep->maxDirectoryDepth(), ComVantorel_FerloRule::allLevels);
}

TEST_F(RuleSetStore, SetsWithoutAFolderAreNeverQueued)
{
    int posted = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        Set::dirtyNotification, nullptr, [&](const platform::Notification&) { ++posted; });
    auto loose = std::make_shared<Set>();
    loose->dirty();
    // The mask is set even without a folder; only the notification, and with it the queue, is left
    // out.
    EXPECT_EQ(loose->dirtyMask(), 0xFFFFFFFFu);
    EXPECT_EQ(posted, 0);

    auto kept = Set::generateNewRuleSetForFolder(watchedFolder(QStringLiteral("Kept")));
    // Making a set for a folder already marks it as changed, before anything is edited.
    EXPECT_EQ(posted, 1);
    kept->setOption(true, Set::purgeDupesOption);
    // A set that is dirty already posts again, so observers have to cope with repeated
    // notifications.
    EXPECT_EQ(posted, 2);
    // The observer refers to a local variable, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RuleSetStore, TheWorkersReloadsDoNotPileUpInTheQueue)
{
    const auto folder = folderWithRules(QStringLiteral("Inbox"), {QStringLiteral("Only")});
    Set::deleteAllRules();
    // A database without switches makes every load ask for a rewrite: each
    // load queues its set, as loading an older file does.
    writeDatabase(*folder, {{Database::versionKey, 1}});
    // Weak pointers, so that this list does not itself keep alive the sets whose release is being
    // tested.
    std::vector<std::weak_ptr<Set>> loaded;
    for (int pass = 0; pass < 3; ++pass) {
        platform::Error error;
        // Owned only by this scope: at the end of each pass the set should be freed even though it
        // is still queued for writing.
        auto set = Set::readRuleSetForFolder(folder, &error);
        ASSERT_TRUE(set && (set->dirtyMask() & Set::sharedFileBit));
        loaded.push_back(set);
    }
    for (const auto& set : loaded)
        EXPECT_TRUE(set.expired()) << "a set the worker dropped is not kept alive by the queue";
    // The queue may still hold entries for sets that are gone, and a flush has to pass over them
    // without failing.
    EXPECT_TRUE(Set::flushRuleSets());
}

// A rule set as archives from before the local database wrote it: the
// options inside, and (older still) no version.
class OlderRuleSet final : public platform::Object {
public:
    // Takes the archived name of the real rule set, so the decoder builds a Set from what this
    // class writes.
    QString className() const override { return Set::archivedClassName(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        // No version is written at all, and options only when there are some, which gives two
        // shapes of archive from one class.
        coder.encodeObject(QStringLiteral("rules"), Value(rules));
        if (!options.isEmpty())
            coder.encodeObject(QStringLiteral("options"), Value(options));
    }
    platform::Array rules;
    platform::Dictionary options;
};

TEST_F(RuleSetStore, OlderArchivesKeepTheirOptionsAndTellTheyHadNoVersion)
{
    auto older = std::make_shared<OlderRuleSet>();
    older->rules.append(Value(ruletest::stampRule(QStringLiteral("Old"), QStringLiteral("old"))));
    older->options.setValue(Set::purgeDupesOption, true);
    platform::Error error;
    const QByteArray archive = platform::KeyedArchiver::archivedData(Value(older), &error);
    ASSERT_FALSE(archive.isEmpty()) << error.toString().toStdString();

    const auto read = ComVantorel_FerloRulesFile::decode(archive, QStringLiteral("older"), nullptr, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    // Converted from "no version" up to the current one; the version found stays 0.
    EXPECT_EQ(read->archiveVersion(), Set::currentArchiveVersion);
    // The original version tells callers that the set was converted, which the current version
    // alone no longer shows.
    EXPECT_EQ(read->originalArchiveVersion(), 0u);
    EXPECT_TRUE(read->options().value(Set::purgeDupesOption).toBool());
    EXPECT_EQ(names(read), QStringList{"Old"});

    // The same object is archived again, now without the options key.
    older->options.clear();
    const auto bare = ComVantorel_FerloRulesFile::decode(platform::KeyedArchiver::archivedData(Value(older)),
                                                         QStringLiteral("older"), nullptr, &error);
    ASSERT_TRUE(bare);
    // Setting an option has to work when the archive brought no options dictionary to put it in.
    bare->setOption(true, Set::purgePartialDownloadsOption);
    EXPECT_TRUE(bare->options().value(Set::purgePartialDownloadsOption).toBool());
}

} // namespace

// Other machines read the shared file: places in it carry no inode or
// volume identity and name the home folder "~"; this machine's own copy
// keeps the identity that follows a renamed folder.
TEST_F(SharedRefresh, TheSharedFileNamesPlacesForEveryMachineAndTheCopyKeepsTheirIdentity)
{
    const QString filed = work + QStringLiteral("/Filed");
    // The folder has to exist on disk, since a path with nothing there has no inode to record.
    ASSERT_TRUE(QDir().mkpath(filed));
    auto rule = ruletest::stampRule(QStringLiteral("Filing"), QStringLiteral("x"));
    rule->setActions(platform::Array{Value(TestStampAction::make(Value(ComVantorel_FerloFolder::folderWithPath(filed))))});
    const auto set = Set::ruleSetForFolder(home);
    set->rules().append(Value(rule));
    // The shared bit writes both files from one set, so any difference between them comes from how
    // each is encoded.
    set->addToDirtyMask(Set::sharedFileBit);
    ASSERT_TRUE(set->flush());

    const QByteArray sharedBytes = readAll(shared);
    const QByteArray copyBytes = readAll(Set::_ruleSetFilePathForFolder(*home));
    // The work folder lies inside the temporary home, so its path is shortened to begin with "~".
    EXPECT_TRUE(sharedBytes.contains("~/work/Filed"));
    // The key names are searched as plain bytes in the archive, so even a key with an empty value
    // would be found.
    for (const char* identityKey : {"device", "inode", "volumeIdentity"})
        EXPECT_FALSE(sharedBytes.contains(identityKey)) << identityKey;
    EXPECT_TRUE(copyBytes.contains("inode"));
}
