// A run killed before it writes its database leaves the records as it held
// them: each record the walk's lookup moved, gave to another item or made
// anew as it followed the folder's items is where the killed run had it once
// the next run replays the journal, with the rules done on each item, and
// what the pass carried into records (rules done or taken back, progress, a
// failure, the moves counted, a rule completed on its retry) is in them.

#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

using DB = ComVantorel_FerloFileDB;
using Keys = DB::Keys;
using platform::Dictionary;

namespace {

struct KilledWalkFolder {
    QTemporaryDir temp;
    QString root = QDir(temp.path()).canonicalPath() + QStringLiteral("/watched");
    QString dbPath = temp.path() + QStringLiteral("/folder.ferlodb");
    QString journal = dbPath + QStringLiteral(".journal");

    QString item(const QString& name) const { return root + QLatin1Char('/') + name; }
    bool make(const QString& name, const QByteArray& data) const
    {
        QFile file(item(name));
        return QDir().mkpath(root) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && file.write(data) == data.size();
    }
    bool rename(const QString& from, const QString& to) const
    {
        return std::rename(QFile::encodeName(item(from)).constData(), QFile::encodeName(item(to)).constData()) == 0;
    }
    // The files below the root, by their paths below it; the folder "Sub" too.
    QStringList names() const
    {
        QStringList names = QDir(root).entryList(QDir::Files, QDir::Name);
        for (const QString& name : QDir(item(QStringLiteral("Sub"))).entryList(QDir::Files, QDir::Name))
            names.append(QStringLiteral("Sub/") + name);
        return names;
    }
    std::unique_ptr<DB> open() const
    {
        auto database = DB::initWithPath(root, dbPath);
        if (!database)
            database = DB::initWithPath(root);
        database->setJournalPath(journal);
        return database;
    }
};

// What a name's record tells of its item: its identity and the rules done on it.
using Records = QMap<QString, std::pair<QString, QStringList>>;

Records recordsAtNames(DB& database, const QStringList& names)
{
    Records records;
    const Dictionary contents = database.root().value(Keys::contents).toDictionary();
    for (const QString& name : names) {
        Dictionary record;
        Dictionary holding = contents;
        for (const QString& step : name.split(QLatin1Char('/'))) {
            record = holding.value(step).toDictionary();
            holding = record.value(Keys::contents).toDictionary();
        }
        QStringList signatures;
        for (const platform::Value& signature : record.value(Keys::ruleSignature).toArray())
            signatures.append(signature.toString());
        signatures.sort();
        records.insert(name, {record.value(Keys::fileID).toString(), signatures});
    }
    return records;
}

// A pass's walk over every item, each met by its record and given `signature`
// as a completed rule: journaled as the pass does.
void walkCompleting(DB& database, const KilledWalkFolder& folder, const QString& signature)
{
    for (const QString& name : folder.names()) {
        const QString path = folder.item(name);
        Dictionary record = database.recordOfItemAt(path);
        ASSERT_FALSE(record.isEmpty()) << name.toStdString();
        const QString itemID = record.value(Keys::fileID).toString();
        ASSERT_TRUE(database.journalCompletedAction(path, itemID, signature));
        DB::learnSignatures(record, platform::Array{signature});
    }
}

struct UserChange {
    const char* what;
    // Done before the first run writes its database: the rule that took the
    // item away from that name (its record marked so).
    const char* leftByARule;
    std::function<bool(const KilledWalkFolder&)> between;
};

TEST(FileDBKilledWalkTest, TheReplayLeavesTheRecordsAsTheKilledWalkHeldThem)
{
    const auto renames = [](std::vector<std::pair<const char*, const char*>> steps) {
        return [steps](const KilledWalkFolder& folder) {
            for (const auto& [from, to] : steps) {
                if (!folder.rename(QString::fromLatin1(from), QString::fromLatin1(to)))
                    return false;
            }
            return true;
        };
    };
    const UserChange changes[] = {
        {"a rename", nullptr, renames({{"a.txt", "d.txt"}})},
        {"a swap in a subfolder", nullptr, renames({{"Sub/s.txt", "t"}, {"Sub/u.txt", "Sub/s.txt"}, {"t", "Sub/u.txt"}})},
        {"a swap", nullptr, renames({{"a.txt", "t"}, {"b.txt", "a.txt"}, {"t", "b.txt"}})},
        {"a rotation", nullptr, renames({{"a.txt", "t"}, {"c.txt", "a.txt"}, {"b.txt", "c.txt"}, {"t", "b.txt"}})},
        {"a save over", nullptr,
         [](const KilledWalkFolder& folder) { return folder.make(QStringLiteral("new"), "a saved\n")
                                                     && folder.rename(QStringLiteral("new"), QStringLiteral("a.txt")); }},
        {"the old file kept under a backup name", nullptr,
         [](const KilledWalkFolder& folder) { return folder.rename(QStringLiteral("a.txt"), QStringLiteral("a.txt~"))
                                                     && folder.make(QStringLiteral("a.txt"), "another a\n"); }},
        {"a new file at a name a rule took its file from", "a.txt",
         [](const KilledWalkFolder& folder) { return QFile::remove(folder.item(QStringLiteral("a.txt")))
                                                     && folder.make(QStringLiteral("a.txt"), "downloaded again\n"); }},
    };
    for (const UserChange& change : changes) {
        SCOPED_TRACE(change.what);
        KilledWalkFolder folder;
        ASSERT_TRUE(QDir().mkpath(folder.item(QStringLiteral("Sub"))));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "Sub/s.txt", "Sub/u.txt"})
            ASSERT_TRUE(folder.make(QString::fromLatin1(name), QByteArray(name) + " text\n"));
        {
            // Each file known, with a rule of its own done on it.
            auto first = folder.open();
            for (const QString& name : folder.names()) {
                Dictionary record = first->recordOfItemAt(folder.item(name));
                DB::learnSignatures(record, platform::Array{QStringLiteral("done on ") + name});
                if (change.leftByARule && name == QLatin1String(change.leftByARule))
                    DB::noteLeftByActions(record, QStringLiteral("File it"));
            }
            ASSERT_TRUE(first->writeToFile(folder.dbPath));
        }
        ASSERT_TRUE(change.between(folder));
        Records held;
        {
            auto killed = folder.open();
            ASSERT_EQ(killed->replayJournal(), 0);
            walkCompleting(*killed, folder, QStringLiteral("rule of the killed run"));
            held = recordsAtNames(*killed, folder.names());
            // Killed: its database is never written, only its journal is left.
        }
        auto next = folder.open();
        next->replayJournal();
        EXPECT_EQ(recordsAtNames(*next, folder.names()), held);
    }
}

// The keys a pass carries into records, as `record` holds them, written out.
std::string carriedKeys(const Dictionary& record)
{
    Dictionary kept;
    for (const QString& key : {Keys::ruleSignature, Keys::actionsDone, Keys::movedCount, Keys::dateFirstMoved,
                               Keys::movedByRule, Keys::actionsFailed, Keys::lastErrorMessage,
                               Keys::firstExecutionErrorTime}) {
        if (record.contains(key))
            kept.setValue(key, record.value(key));
    }
    return platform::PropertyList::write(kept, platform::PropertyListFormat::Xml).toStdString();
}

TEST(FileDBKilledWalkTest, WhatThePassCarriedIntoRecordsIsInThemAfterTheReplay)
{
    KilledWalkFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.item(QStringLiteral("Sub"))));
    for (const char* name : {"a.txt", "b.txt", "Sub/s.txt"})
        ASSERT_TRUE(folder.make(QString::fromLatin1(name), QByteArray(name) + " text\n"));
    {
        auto first = folder.open();
        for (const QString& name : folder.names()) {
            Dictionary record = first->recordOfItemAt(folder.item(name));
            DB::learnSignatures(record, platform::Array{QStringLiteral("before")});
        }
        ASSERT_TRUE(first->writeToFile(folder.dbPath));
    }
    const platform::Date when(8e8);
    const auto cut = [](int done) { return DB::cutRuleValue(DB::CutRule{done, QStringLiteral("failed rule")}); };
    // Each name and what is carried into its record, in the pass's order.
    const std::vector<std::pair<QString, Dictionary>> carries = {
        {QStringLiteral("Sub/s.txt"),
         {{Keys::ruleSignature, platform::Array{QStringLiteral("moved in"), QStringLiteral("before")}},
          {Keys::actionsDone, Dictionary{{QStringLiteral("failed rule"), cut(1)}}},
          {Keys::actionsFailed, true},
          {Keys::lastErrorMessage, QStringLiteral("The script failed")},
          {Keys::firstExecutionErrorTime, when}}},
        {QStringLiteral("a.txt"), DB::movedState(Dictionary{{Keys::movedCount, 4}}, QStringLiteral("Rename"))},
        {QStringLiteral("Sub/s.txt"),
         {{Keys::ruleSignature, platform::Array{QStringLiteral("later")}},
          {Keys::actionsDone, Dictionary{{QStringLiteral("failed rule"), cut(2)}, {QStringLiteral("other"), cut(1)}}}}},
        // A rule that no longer matches its item once its actions are done.
        {QStringLiteral("a.txt"), {{Keys::signaturesTakenBack, platform::Array{QStringLiteral("before")}}}},
        // A failure, whose rule then completes on its retry (below).
        {QStringLiteral("b.txt"),
         {{Keys::actionsDone, Dictionary{{QStringLiteral("retried"), cut(1)}}},
          {Keys::actionsFailed, true},
          {Keys::lastErrorMessage, QStringLiteral("The script failed")},
          {Keys::firstExecutionErrorTime, when}}},
    };
    QMap<QString, std::string> held;
    {
        auto killed = folder.open();
        for (const auto& [name, carried] : carries) {
            Dictionary record = killed->recordOfItemAt(folder.item(name));
            ASSERT_FALSE(record.isEmpty()) << name.toStdString();
            killed->carryRecordAt(folder.item(name), record.value(Keys::fileID).toString(), record, carried);
        }
        Dictionary retried = killed->recordOfItemAt(folder.item(QStringLiteral("b.txt")));
        ASSERT_TRUE(killed->journalCompletedAction(folder.item(QStringLiteral("b.txt")),
                                                   retried.value(Keys::fileID).toString(), QStringLiteral("retried")));
        DB::completeRule(retried, QStringLiteral("retried"));
        for (const QString& name : folder.names())
            held.insert(name, carriedKeys(killed->recordOfItemAt(folder.item(name))));
        // Killed: its database is never written, only its journal is left.
    }
    EXPECT_NE(held.value(QStringLiteral("a.txt")).find("<integer>5</integer>"), std::string::npos);
    EXPECT_EQ(held.value(QStringLiteral("a.txt")).find("before"), std::string::npos);
    EXPECT_EQ(held.value(QStringLiteral("b.txt")).find("failed"), std::string::npos);
    auto next = folder.open();
    next->replayJournal();
    for (const QString& name : folder.names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(carriedKeys(next->recordOfItemAt(folder.item(name))), held.value(name));
    }
}

// What the pass did with records is written with the next line of an
// action, ahead of it; a kill before then leaves the records as the action
// lines tell them: the file a rule renamed keeps the rules done on it.
TEST(FileDBKilledWalkTest, RecordLinesGoWithTheNextActionAndAKillBeforeLosesNothingTheyTold)
{
    KilledWalkFolder folder;
    ASSERT_TRUE(folder.make(QStringLiteral("a.txt"), "a text\n"));
    ASSERT_TRUE(folder.make(QStringLiteral("b.txt"), "b text\n"));
    {
        auto first = folder.open();
        Dictionary record = first->recordOfItemAt(folder.item(QStringLiteral("a.txt")));
        DB::learnSignatures(record, platform::Array{QStringLiteral("before")});
        (void)first->recordOfItemAt(folder.item(QStringLiteral("b.txt")));
        ASSERT_TRUE(first->writeToFile(folder.dbPath));
    }
    const auto journal = [&folder] {
        QFile file(folder.journal);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray atTheKill;
    {
        auto killed = folder.open();
        const QString itemID = killed->recordOfItemAt(folder.item(QStringLiteral("a.txt"))).value(Keys::fileID).toString();
        // The rule renamed a.txt to d.txt and completed; the pass carries
        // what the record knew to the new name.
        ASSERT_TRUE(folder.rename(QStringLiteral("a.txt"), QStringLiteral("d.txt")));
        ASSERT_TRUE(killed->journalCompletedAction(folder.item(QStringLiteral("a.txt")), itemID, QStringLiteral("rename"),
                                                   folder.item(QStringLiteral("d.txt"))));
        Dictionary moved = killed->recordOfItemAt(folder.item(QStringLiteral("d.txt")));
        killed->carryRecordAt(folder.item(QStringLiteral("d.txt")), itemID, moved,
                              Dictionary{{Keys::ruleSignature, platform::Array{QStringLiteral("before"),
                                                                              QStringLiteral("rename")}}});
        atTheKill = journal();
        EXPECT_FALSE(atTheKill.contains("\tcarried\t")) << atTheKill.toStdString();
        // The next action's line takes the queued ones with it, ahead of it.
        DB::ActionStep step{folder.item(QStringLiteral("b.txt")), QString(), QStringLiteral("next"), QStringLiteral("Next"),
                            0, 2, folder.item(QStringLiteral("b.txt"))};
        ASSERT_TRUE(killed->journalActionStep(step));
        const QByteArray after = journal();
        const qsizetype carried = after.indexOf("\tcarried\t");
        EXPECT_GE(carried, atTheKill.size()) << after.toStdString();
        EXPECT_LT(carried, after.indexOf("\tstep\t")) << after.toStdString();
    }
    // Killed before that line: the journal as it stood then.
    QFile kept(folder.journal);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate) && kept.write(atTheKill) == atTheKill.size());
    kept.close();
    auto next = folder.open();
    next->replayJournal();
    const Records records = recordsAtNames(*next, {QStringLiteral("d.txt")});
    EXPECT_EQ(records.value(QStringLiteral("d.txt")).second,
              (QStringList{QStringLiteral("before"), QStringLiteral("rename")}));
}

} // namespace
