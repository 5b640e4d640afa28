// What a step line of the journal leaves in the record of the item the next
// action begins on: how far the rule got, on what item the action under way
// began (its identity and change time), what the actions done hand on, and
// the script that action started while it still runs; and how that action
// is judged on the item as it stands now.

#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"

#include "platform/system/ProcessTable.h"

#include <QDir>
#include <QFile>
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

struct ProgressFolder {
    QTemporaryDir temp;
    QString root = QDir(temp.path()).canonicalPath() + QStringLiteral("/watched");
    QString journal = temp.path() + QStringLiteral("/folder.ferlodb.journal");

    QString item(const QString& name) const { return root + QLatin1Char('/') + name; }
    bool make(const QString& name, const QByteArray& data) const
    {
        QFile file(item(name));
        return QDir().mkpath(root) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && file.write(data) == data.size();
    }
    std::unique_ptr<DB> database() const
    {
        auto made = DB::initWithPath(root);
        made->setJournalPath(journal);
        return made;
    }
    DB::CutRule progressOf(const DB& database, const QString& name, const QString& signature) const
    {
        return DB::cutRule(database.root()
                               .value(Keys::contents)
                               .toDictionary()
                               .value(name)
                               .toDictionary()
                               .value(Keys::actionsDone)
                               .toDictionary()
                               .value(signature));
    }
};

std::optional<struct statx> statOf(const QString& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &info)
        != 0)
        return std::nullopt;
    return info;
}

DB::ActionStep stepOn(const ProgressFolder& folder, const QString& name, int done)
{
    const QString path = folder.item(name);
    const std::optional<struct statx> now = statOf(path);
    DB::ActionStep step;
    step.itemPath = path;
    step.itemID = ComVantorel_FerloRuleEngine::fileIDForPath(path);
    step.signature = QStringLiteral("{rule\twith a tab}");
    step.ruleName = QStringLiteral("Sort %1 reports");
    step.done = done;
    step.actionCount = 3;
    step.leftPath = path;
    step.leftID = step.itemID;
    step.leftChange = now ? DB::changeStamp(*now) : QString();
    return step;
}

TEST(FileDBProgressTest, AStepLineLeavesWhatTheActionUnderWayBeganOnAndWhatTheActionsDoneHandOn)
{
    ProgressFolder folder;
    ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "line\n"));
    DB::ActionStep step = stepOn(folder, QStringLiteral("a.txt"), 1);
    step.handedValues.setValue(QStringLiteral("client"), QStringLiteral("Acme \t Ltd"));
    step.handedValues.setValue(QStringLiteral("year"), qint64(2026));
    {
        auto database = folder.database();
        ASSERT_TRUE(database->journalActionStep(step));
        // This very process stands for a script the killed run left running.
        ASSERT_TRUE(database->journalActionProcess(step.itemPath, step.signature, ::getpid(),
                                                   platform::ProcessTable::facts(::getpid())->startTicks));
    }
    auto database = folder.database();
    EXPECT_EQ(database->replayJournal(), 1);
    const DB::CutRule cut = folder.progressOf(*database, QStringLiteral("a.txt"), step.signature);
    EXPECT_EQ(cut.done, 1);
    EXPECT_EQ(cut.actionCount, 3);
    EXPECT_EQ(cut.ruleName, step.ruleName) << "named by the rule's declaration, not by each line";
    EXPECT_EQ(cut.begunID, step.leftID);
    EXPECT_EQ(cut.begunChange, step.leftChange);
    EXPECT_EQ(cut.handedValues.value(QStringLiteral("client")).toString(), QStringLiteral("Acme \t Ltd"));
    EXPECT_EQ(cut.handedValues.value(QStringLiteral("year")).toInteger(), 2026);
    EXPECT_EQ(cut.process, ::getpid());
    // The signature is written once, in the rule's declaration.
    QFile journal(folder.journal);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll().count("with%20a"), 0) << "encoded";
}

TEST(FileDBProgressTest, TheActionUnderWayIsDoneOnceItsItemNoLongerStandsAsItWasHandedOver)
{
    ProgressFolder folder;
    struct Case {
        const char* what;
        std::function<bool(const ProgressFolder&)> change;
        int done;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const ProgressFolder&) { return true; }, 1},
        {"rewritten at its name",
         [](const ProgressFolder& f) {
             return QFile::rename(f.item(QStringLiteral("a.txt")), f.item(QStringLiteral("a.txt.bak")))
                    && f.make(QStringLiteral("a.txt"), "line x\n");
         },
         2},
        {"appended to", [](const ProgressFolder& f) { return f.make(QStringLiteral("a.txt"), "line\nmore\n"); }, 2},
        {"renamed and back",
         [](const ProgressFolder& f) {
             return QFile::rename(f.item(QStringLiteral("a.txt")), f.item(QStringLiteral("b.txt")))
                    && QFile::rename(f.item(QStringLiteral("b.txt")), f.item(QStringLiteral("a.txt")));
         },
         2},
        {"gone", [](const ProgressFolder& f) { return QFile::remove(f.item(QStringLiteral("a.txt"))); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.item(QStringLiteral("a.txt.bak")));
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "line\n"));
        const DB::ActionStep step = stepOn(folder, QStringLiteral("a.txt"), 1);
        DB::CutRule cut{step.done, step.ruleName, step.actionCount, step.leftID, step.leftChange};
        // A change time a rename gives must differ from the one before.
        ::usleep(20000);
        ASSERT_TRUE(c.change(folder));
        const QString path = folder.item(QStringLiteral("a.txt"));
        EXPECT_EQ(DB::actionsDone(cut, path, statOf(path)), c.done);
        cut.begunChange.clear();
        EXPECT_EQ(DB::actionsDone(cut, path, statOf(path)), 1) << "nothing under way: as far as it got";
    }
}

TEST(FileDBProgressTest, LinesNamingAnUndeclaredRuleKeyArePassedOver)
{
    ProgressFolder folder;
    ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "line\n"));
    QFile journal(folder.journal);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("a.txt\t~0123456789abcdef\n");
    journal.close();
    auto database = folder.database();
    EXPECT_EQ(database->replayJournal(), 0);
    EXPECT_FALSE(database->root().value(Keys::contents).toDictionary().contains(QStringLiteral("a.txt")));
}

// A run whose action failed after some were done: its "failed" line leaves
// the progress as far as it got, nothing under way, with the item as the
// last action done left it; with none done, nothing (the retry runs the
// rule from its first action).
TEST(FileDBProgressTest, AFailedLineLeavesTheProgressAsFarAsItGot)
{
    for (const int done : {0, 2}) {
        SCOPED_TRACE(done);
        ProgressFolder folder;
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "line\n"));
        const DB::ActionStep step = stepOn(folder, QStringLiteral("a.txt"), done);
        {
            auto database = folder.database();
            ASSERT_TRUE(database->journalActionStep(step));
            ASSERT_TRUE(database->journalActionsFailed(step.itemPath, step.signature));
        }
        auto database = folder.database();
        database->replayJournal();
        const DB::CutRule cut = folder.progressOf(*database, QStringLiteral("a.txt"), step.signature);
        EXPECT_EQ(cut.done, done);
        EXPECT_TRUE(cut.begunChange.isEmpty()) << "nothing under way";
        EXPECT_EQ(cut.leftID, done > 0 ? step.leftID : QString());
        EXPECT_EQ(cut.leftChange, done > 0 ? step.leftChange : QString());
    }
}

// A new file saved at the name of one whose rule a kill or a failure cut,
// the old one gone, cannot be told from the old one saved over (an editor's
// save): it takes the record whole, the rules done and the cut rule's
// progress alike, so that the cut rule goes on from where it stopped and
// never runs its first actions twice on the document, whether the walk's
// lookup or the replay of a later line on the new file gives it the record.
TEST(FileDBProgressTest, ANewFileAtACutFilesNameGoesOnAsTheOldOneSavedOver)
{
    const QString done = QStringLiteral("{done earlier}");
    for (const bool byTheReplay : {false, true}) {
        SCOPED_TRACE(byTheReplay ? "the replay" : "the walk's lookup");
        ProgressFolder folder;
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "old\n"));
        const DB::ActionStep step = stepOn(folder, QStringLiteral("a.txt"), 2);
        {
            auto database = folder.database();
            ASSERT_TRUE(database->journalActionStep(step));
            ASSERT_TRUE(database->journalActionsFailed(step.itemPath, step.signature));
        }
        auto database = folder.database();
        database->replayJournal();
        // Done with, as once the database that learned it is written.
        ASSERT_TRUE(QFile::remove(folder.journal));
        Dictionary contents = database->root().value(Keys::contents).toDictionary();
        Dictionary record = contents.value(QStringLiteral("a.txt")).toDictionary();
        ASSERT_EQ(folder.progressOf(*database, QStringLiteral("a.txt"), step.signature).done, 2);
        // As a pass that cut the rule stores it: matched, beside a rule done.
        record.setValue(Keys::ruleSignature, platform::Array{Value(done), Value(step.signature)});

        ASSERT_TRUE(QFile::remove(step.itemPath));
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "new\n"));
        const QString newID = ComVantorel_FerloRuleEngine::fileIDForPath(step.itemPath);
        ASSERT_NE(newID, step.itemID);
        if (byTheReplay) {
            ASSERT_TRUE(database->journalCompletedAction(step.itemPath, newID, QStringLiteral("{another rule}")));
            database->replayJournal();
            record = database->root().value(Keys::contents).toDictionary().value(QStringLiteral("a.txt")).toDictionary();
        } else {
            record = DB::fileDBEntryForName(contents, std::nullopt, folder.root, QStringLiteral("a.txt"), nullptr);
        }
        EXPECT_EQ(record.value(Keys::fileID).toString(), newID);
        EXPECT_EQ(DB::cutRule(record.value(Keys::actionsDone).toDictionary().value(step.signature)).done, 2);
        EXPECT_TRUE(record.value(Keys::ruleSignature).toArray().contains(Value(done)));
    }
}

} // namespace

namespace {

// A rule completed on a.txt, then the run was killed before the database
// was written, and a new a.txt was downloaded: when the journal tells that
// the rule's actions took the old file away from the name, the new file is
// new to every rule; when it does not (the old file gone by the user's hand,
// as an editor saves), the new one is that one saved over.
TEST(FileDBProgressTest, ANameTheActionsTookTheItemFromIsFreeAfterAKill)
{
    const QString signature = QStringLiteral("{move to Out}");
    for (const bool movedAway : {true, false}) {
        SCOPED_TRACE(movedAway ? "moved away by the rule" : "gone by the user's hand");
        ProgressFolder folder;
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "old\n"));
        const QString path = folder.item(QStringLiteral("a.txt"));
        const QString oldID = ComVantorel_FerloRuleEngine::fileIDForPath(path);
        {
            auto database = folder.database();
            ASSERT_TRUE(database->journalCompletedAction(path, oldID, signature));
            if (movedAway)
                ASSERT_TRUE(database->journalNameLeft(path, oldID, QStringLiteral("Out")));
        }
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "new\n"));
        auto database = folder.database();
        database->replayJournal();
        Dictionary contents = database->root().value(Keys::contents).toDictionary();
        const Dictionary record =
            DB::fileDBEntryForName(contents, std::nullopt, folder.root, QStringLiteral("a.txt"), nullptr);

        EXPECT_EQ(record.value(Keys::fileID).toString(), ComVantorel_FerloRuleEngine::fileIDForPath(path));
        EXPECT_EQ(record.value(Keys::ruleSignature).toArray().contains(Value(signature)), !movedAway);
    }
}

} // namespace

namespace {

// A rule done on one file, the database written; the user then renames that
// file away and moves another to its name, on which a rule is cut by a kill:
// the replay puts the cut into a record of the new file, and the record at
// the name follows the file that knew the rule done (the names rotated before
// any walk wrote the database).
TEST(FileDBProgressTest, ACutOnAFileMovedToANameLeavesTheRecordThereWithItsOwnFile)
{
    const QString done = QStringLiteral("{done earlier}");
    ProgressFolder folder;
    ASSERT_TRUE(folder.make(QStringLiteral("f1.t"), "first\n"));
    ASSERT_TRUE(folder.make(QStringLiteral("f3.t"), "third\n"));
    const QString firstID = ComVantorel_FerloRuleEngine::fileIDForPath(folder.item(QStringLiteral("f1.t")));
    auto database = folder.database();
    ASSERT_TRUE(database->journalCompletedAction(folder.item(QStringLiteral("f1.t")), firstID, done));
    database->closeJournal();
    database->replayJournal();
    ASSERT_TRUE(QFile::remove(folder.journal)) << "done with, as once the database that learned it is written";

    ASSERT_TRUE(QFile::rename(folder.item(QStringLiteral("f1.t")), folder.item(QStringLiteral("u1.t"))));
    ASSERT_TRUE(QFile::rename(folder.item(QStringLiteral("f3.t")), folder.item(QStringLiteral("f1.t"))));
    const DB::ActionStep step = stepOn(folder, QStringLiteral("f1.t"), 2);
    ASSERT_NE(step.itemID, firstID);
    ASSERT_TRUE(database->journalActionStep(step));
    database->closeJournal();
    database->replayJournal();

    const Dictionary contents = database->root().value(Keys::contents).toDictionary();
    const Dictionary atName = contents.value(QStringLiteral("f1.t")).toDictionary();
    EXPECT_EQ(atName.value(Keys::fileID).toString(), step.itemID);
    EXPECT_EQ(folder.progressOf(*database, QStringLiteral("f1.t"), step.signature).done, 2);
    EXPECT_FALSE(atName.value(Keys::ruleSignature).toArray().contains(Value(done)))
        << "the rule was done on the file renamed away, not on the one now at its name";
    const Dictionary renamed = DB::fileDBEntryForName(contents, database->root().value(Keys::fileMap).toDictionary(),
                                                      folder.root, QStringLiteral("u1.t"), nullptr);
    EXPECT_EQ(renamed.value(Keys::fileID).toString(), firstID);
    EXPECT_TRUE(renamed.value(Keys::ruleSignature).toArray().contains(Value(done)));
}

} // namespace
