#include "platform/files/FileOperationJournal.h"
#include "platform/files/FileOperationRecord.h"
#include "platform/files/TreeCopier.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

#include <stdlib.h>
#include <sys/stat.h>

using platform::Error;
using platform::FileOperationJournal;
using platform::FileOperationRecord;

namespace {

using Kind = FileOperationRecord::Kind;

// A journal and the items of operations, all in one temporary folder: the
// states a killed process can leave are made by hand, and the record of each
// is left as a dead process leaves it, unlocked.
class FileOperationJournalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray path(const QByteArray& name) const { return dir.nativePath(name); }
    FileOperationJournal journal() const { return FileOperationJournal(dir.filePath(QStringLiteral("journal"))); }

    void abandon(const FileOperationRecord& record) const
    {
        Error error;
        FileOperationJournal::Intent intent = journal().begin(record, &error);
        ASSERT_TRUE(intent.isValid()) << qPrintable(error.toString());
        intent.abandon();
    }
    QList<QByteArray> journalEntries() const { return filetest::entries(path("journal")); }

    static FileOperationRecord transfer(Kind kind, const QByteArray& source, const QByteArray& target,
                                        const QByteArray& temporary = QByteArray())
    {
        FileOperationRecord record;
        record.kind = kind;
        record.source = source;
        record.target = target;
        record.temporary = temporary;
        return record;
    }

    filetest::TemporaryFolder dir;
};

void makeTree(const QByteArray& root)
{
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/sub").constData(), 0755), 0);
    filetest::writeFile(root + "/a.txt", "alpha");
    filetest::writeFile(root + "/sub/" + filetest::latin1Name(), QByteArray(70000, 'b'));
    ASSERT_EQ(::symlink("a.txt", (root + "/link").constData()), 0);
    filetest::setTimes(root + "/a.txt", 1500000000, 5);
}

// Copies a tree as a move would have, times included.
void copyTree(const QByteArray& from, const QByteArray& to)
{
    Error error;
    ASSERT_TRUE(platform::TreeCopier::copy(from, to, nullptr, &error)) << qPrintable(error.toString());
}

} // namespace

TEST_F(FileOperationJournalTest, RecordsRoundTripAndForeignTextIsRefused)
{
    FileOperationRecord record = transfer(Kind::Trash, "/home/u/caf\xe9 50%.txt", "/media/x/files/a b",
                                          "/media/x/files/.ferlo-partial-abc");
    record.trashItem = "/media/x/files/a b";
    record.trashInfo = "/media/x/info/a b.trashinfo";
    record.trashInfoData = "[Trash Info]\nPath=/home/u/caf%E9%2050%25.txt\nDeletionDate=2024-05-01T10:00:00\n";
    Error error;
    EXPECT_EQ(FileOperationRecord::parse(record.toData(), &error), record);

    const QByteArray valid = record.toData();
    const struct {
        const char* title;
        QByteArray data;
    } refused[] = {
        {"no header", valid.mid(valid.indexOf('\n') + 1)},
        {"an unknown kind", QByteArray("ferlo-operation 1\nkind shred\nsource /a\n")},
        {"no source", QByteArray("ferlo-operation 1\nkind move\ntarget /b\n")},
        {"a relative path", QByteArray("ferlo-operation 1\nkind move\nsource a\ntarget /b\n")},
        {"a NUL in a path", QByteArray("ferlo-operation 1\nkind move\nsource /a%00b\n")},
        {"oversized", valid + QByteArray(FileOperationRecord::maximumSize, 'x')},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.title);
        Error parseError;
        EXPECT_FALSE(FileOperationRecord::parse(c.data, &parseError));
        EXPECT_TRUE(parseError.isSet());
    }
}

TEST_F(FileOperationJournalTest, AbandonedMovesAndCopiesEndCompleteOrUndone)
{
    // Killed while copying: the partial copy goes, the source stays whole.
    makeTree(path("copying"));
    copyTree(path("copying"), path(".ferlo-partial-copying"));
    ASSERT_EQ(::chmod(path(".ferlo-partial-copying/sub").constData(), 0500), 0);
    const auto copying = filetest::snapshot(path("copying"));
    abandon(transfer(Kind::Move, path("copying"), path("copying moved"), path(".ferlo-partial-copying")));

    // Killed while removing the source of a tree whose copy is in place.
    makeTree(path("removing"));
    copyTree(path("removing"), path("removing moved"));
    const auto removing = filetest::snapshot(path("removing moved"));
    ASSERT_EQ(::unlink(path("removing/a.txt").constData()), 0);
    abandon(transfer(Kind::Move, path("removing"), path("removing moved"), path(".ferlo-partial-gone")));

    // Killed after the copy of a file got its name, before the source went.
    filetest::writeFile(path("file"), QByteArray(300000, 'f'));
    copyTree(path("file"), path("file moved"));
    abandon(transfer(Kind::Move, path("file"), path("file moved")));

    // A source changed since it was copied keeps what differs, loses the rest.
    makeTree(path("changed"));
    copyTree(path("changed"), path("changed moved"));
    filetest::writeFile(path("changed/sub/") + filetest::latin1Name(), QByteArray(70000, 'B'));
    filetest::writeFile(path("changed/new.txt"), "new");
    abandon(transfer(Kind::Move, path("changed"), path("changed moved")));

    // Killed before anything arrived: nothing changes.
    filetest::writeFile(path("untouched"), "u");
    abandon(transfer(Kind::Move, path("untouched"), path("untouched moved"), path(".ferlo-partial-none")));

    // An interrupted copy loses its partial copy only.
    filetest::writeFile(path("copied"), "c");
    filetest::writeFile(path(".ferlo-partial-copied"), "c");
    abandon(transfer(Kind::Copy, path("copied"), path("copied copy"), path(".ferlo-partial-copied")));

    // A record may only ever remove a partial copy by that name.
    filetest::writeFile(path("precious"), "p");
    abandon(transfer(Kind::Copy, path("elsewhere"), path("elsewhere copy"), path("precious")));

    Error error;
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 7) << qPrintable(error.toString());
    EXPECT_FALSE(error.isSet()) << qPrintable(error.toString());
    EXPECT_EQ(filetest::snapshot(path("copying")), copying);
    EXPECT_FALSE(filetest::exists(path("removing")));
    EXPECT_EQ(filetest::snapshot(path("removing moved")), removing);
    EXPECT_FALSE(filetest::exists(path("file")));
    EXPECT_EQ(filetest::readFile(path("file moved")), QByteArray(300000, 'f'));
    EXPECT_EQ(filetest::entries(path("changed")), (QList<QByteArray>{"new.txt", "sub"}));
    EXPECT_EQ(filetest::entries(path("changed/sub")), QList<QByteArray>{filetest::latin1Name()});
    EXPECT_EQ(filetest::entries(path("changed moved")), (QList<QByteArray>{"a.txt", "link", "sub"}));
    EXPECT_EQ(filetest::entries(dir.nativePath()),
              (QList<QByteArray>{"changed", "changed moved", "copied", "copying", "file moved", "journal", "precious",
                                 "removing moved", "untouched"}));
    EXPECT_EQ(journalEntries(), QList<QByteArray>());

    // Settling again finds nothing to do.
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 0);
}

// Working folders and parked folders of a killed process: what the
// operation made for itself goes, an item it held is never lost.
TEST_F(FileOperationJournalTest, AbandonedWorkingAndParkedFoldersLeaveNothingBehind)
{
    // rsync's working folder, with partial files in read-only folders.
    makeTree(path(".ferlo-sync-1-abc"));
    ASSERT_EQ(::chmod(path(".ferlo-sync-1-abc/sub").constData(), 0500), 0);
    abandon(transfer(Kind::WorkFolder, path(".ferlo-sync-1-abc"), QByteArray()));
    // Something else where a working folder was recorded stays.
    filetest::writeFile(path(".ferlo-sync-2-abc"), "not a folder");
    abandon(transfer(Kind::WorkFolder, path(".ferlo-sync-2-abc"), QByteArray()));

    // Killed before the item moved in: the empty folders go.
    ASSERT_EQ(::mkdir(path("empty 2").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(path("empty 2/2026").constData(), 0755), 0);
    filetest::writeFile(path("empty"), "the item");
    abandon(transfer(Kind::ParkedFolder, path("empty 2"), path("empty")));
    // Killed after the item moved in: the folder takes the item's old name.
    ASSERT_EQ(::mkdir(path("held 2").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(path("held 2/2026").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(path("held 2/other").constData(), 0755), 0);
    filetest::writeFile(path("held 2/2026/held"), "the item");
    abandon(transfer(Kind::ParkedFolder, path("held 2"), path("held")));
    // ... unless something took that name meanwhile: then it stays as it is.
    ASSERT_EQ(::mkdir(path("taken 2").constData(), 0755), 0);
    filetest::writeFile(path("taken 2/taken"), "the item");
    filetest::writeFile(path("taken"), "a new item");
    abandon(transfer(Kind::ParkedFolder, path("taken 2"), path("taken")));

    Error error;
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 5) << qPrintable(error.toString());
    EXPECT_FALSE(error.isSet()) << qPrintable(error.toString());
    EXPECT_EQ(filetest::entries(dir.nativePath()),
              (QList<QByteArray>{".ferlo-sync-2-abc", "empty", "held", "journal", "taken", "taken 2"}));
    EXPECT_EQ(filetest::entries(path("held")), QList<QByteArray>{"2026"});
    EXPECT_EQ(filetest::readFile(path("held/2026/held")), "the item");
    EXPECT_EQ(filetest::readFile(path("taken 2/taken")), "the item");
    EXPECT_EQ(filetest::readFile(path("empty")), "the item");
    EXPECT_EQ(journalEntries(), QList<QByteArray>());
}

TEST_F(FileOperationJournalTest, InfoFilesWithoutTheirItemGoOnlyWhileTheOperationsOwn)
{
    ASSERT_EQ(::mkdir(path("files").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(path("info").constData(), 0700), 0);
    const QByteArray data = "[Trash Info]\nPath=/home/u/a\nDeletionDate=2024-05-01T10:00:00\n";
    const auto trashing = [&](Kind kind, const QByteArray& name, const QByteArray& infoContents, bool itemThere) {
        filetest::writeFile(path("info/" + name + ".trashinfo"), infoContents);
        if (itemThere)
            filetest::writeFile(path("files/" + name), "item");
        FileOperationRecord record = transfer(kind, "/home/u/a", QByteArray());
        record.trashItem = path("files/" + name);
        record.trashInfo = path("info/" + name + ".trashinfo");
        record.trashInfoData = data;
        abandon(record);
    };
    trashing(Kind::Trash, "reserved", data, false);         // killed before the item arrived
    trashing(Kind::Trash, "half written", data.left(14), false); // killed while writing the info file
    trashing(Kind::Trash, "empty", QByteArray(), false);      // killed right after creating it
    trashing(Kind::Trash, "arrived", data, true);             // killed after the item arrived
    trashing(Kind::Trash, "reused", "[Trash Info]\nPath=/other\n", false); // another program's by now
    trashing(Kind::Restore, "restored", data, false);         // killed after the item went back

    Error error;
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 6) << qPrintable(error.toString());
    EXPECT_EQ(filetest::entries(path("info")),
              (QList<QByteArray>{"arrived.trashinfo", "reused.trashinfo"}));
    EXPECT_EQ(filetest::readFile(path("info/arrived.trashinfo")), data);
    EXPECT_EQ(journalEntries(), QList<QByteArray>());
}

TEST_F(FileOperationJournalTest, OperationsInProgressAreLeftAlone)
{
    filetest::writeFile(path("source"), "s");
    filetest::writeFile(path(".ferlo-partial-live"), "s");
    Error error;
    FileOperationRecord record = transfer(Kind::Move, path("source"), path("target"), path(".ferlo-partial-live"));
    FileOperationJournal::Intent live = journal().begin(record, &error);
    ASSERT_TRUE(live.isValid()) << qPrintable(error.toString());

    // Another descriptor on the record, as another process or thread has it, finds it locked.
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 0);
    EXPECT_TRUE(filetest::exists(path(".ferlo-partial-live")));

    // A new version of the record replaces the old one and stays locked.
    record.temporary = path(".ferlo-partial-next");
    ASSERT_TRUE(live.update(record, &error)) << qPrintable(error.toString());
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 0);
    EXPECT_EQ(journalEntries().size(), 1);
    EXPECT_TRUE(journalEntries().first().endsWith(FileOperationJournal::recordExtension));

    live.finish();
    EXPECT_EQ(journalEntries(), QList<QByteArray>());
    EXPECT_TRUE(filetest::exists(path(".ferlo-partial-live"))) << "a finished operation's items are its own business";
}

TEST_F(FileOperationJournalTest, LeftoversOfTheJournalItselfGo)
{
    ASSERT_EQ(::mkdir(path("journal").constData(), 0700), 0);
    filetest::writeFile(path("journal/123-abc.intent.xyz.tmp"), "ferlo-operation 1\nkind mo");
    filetest::writeFile(path("journal/124-abc.intent"), "not a record");
    filetest::writeFile(path("journal/notes.txt"), "not ours");
    Error error;
    EXPECT_EQ(journal().recoverAbandonedOperations(&error), 1);
    EXPECT_EQ(journalEntries(), QList<QByteArray>{"notes.txt"});
}

TEST_F(FileOperationJournalTest, TheDefaultFolderFollowsTheStateHome)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/var/state-test/");
    EXPECT_EQ(FileOperationJournal::defaultFolder(), QStringLiteral("/var/state-test/Ferlo/operations"));
    qputenv("XDG_STATE_HOME", "relative");
    EXPECT_EQ(FileOperationJournal::defaultFolder(), QDir::homePath() + QStringLiteral("/.local/state/Ferlo/operations"));
    // Asked again with only HOME changed, the answer follows the new home.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/another-user");
    EXPECT_EQ(FileOperationJournal::defaultFolder(), QStringLiteral("/home/another-user/.local/state/Ferlo/operations"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(FileOperationJournal::defaultFolder(), QStringLiteral("/home/another-user/.local/state/Ferlo/operations"));
    qputenv("HOME", savedHome);
    qputenv("XDG_STATE_HOME", saved);
}

// The folder is worked out again only when the environment changed; every
// way of changing it is seen, a variable's own buffer rewritten in place too.
TEST_F(FileOperationJournalTest, TheDefaultFolderFollowsEveryChangeOfTheEnvironment)
{
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    char ownBuffer[] = "XDG_STATE_HOME=/own/one";
    struct Step {
        const char* what;
        std::function<void()> change;
        QString folder;
    };
    const Step steps[] = {
        {"unset", [] { ::unsetenv("XDG_STATE_HOME"); }, QStringLiteral("/home/first/.local/state/Ferlo/operations")},
        {"added", [] { ::setenv("XDG_STATE_HOME", "/added", 1); }, QStringLiteral("/added/Ferlo/operations")},
        {"another variable added", [] { ::setenv("FERLO_JOURNAL_TEST_OTHER", "1", 1); },
         QStringLiteral("/added/Ferlo/operations")},
        {"replaced", [] { ::setenv("XDG_STATE_HOME", "/replaced", 1); }, QStringLiteral("/replaced/Ferlo/operations")},
        {"another variable removed", [] { ::unsetenv("FERLO_JOURNAL_TEST_OTHER"); },
         QStringLiteral("/replaced/Ferlo/operations")},
        {"set back as before", [] { ::setenv("XDG_STATE_HOME", "/added", 1); },
         QStringLiteral("/added/Ferlo/operations")},
        {"removed", [] { ::unsetenv("XDG_STATE_HOME"); }, QStringLiteral("/home/first/.local/state/Ferlo/operations")},
        {"a buffer of the caller's", [&] { ::putenv(ownBuffer); }, QStringLiteral("/own/one/Ferlo/operations")},
        {"that buffer rewritten", [&] { qstrcpy(ownBuffer, "XDG_STATE_HOME=/own/two"); },
         QStringLiteral("/own/two/Ferlo/operations")},
        {"the home changed", [] { ::unsetenv("XDG_STATE_HOME"), ::setenv("HOME", "/home/second", 1); },
         QStringLiteral("/home/second/.local/state/Ferlo/operations")},
    };
    ::setenv("HOME", "/home/first", 1);
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(FileOperationJournal::defaultFolder(), step.folder) << step.what;
        EXPECT_EQ(FileOperationJournal().folder(), step.folder) << step.what;
        EXPECT_EQ(FileOperationJournal::defaultFolder(), step.folder) << step.what << ", asked again";
    }

    // The journal of the default folder records there, in the folder's own spelling.
    const QString stateHome = dir.filePath(QStringLiteral("\u00e9tat"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
    Error error;
    FileOperationJournal::Intent intent
        = FileOperationJournal().begin(transfer(Kind::Copy, path("a"), path("b")), &error);
    ASSERT_TRUE(intent.isValid()) << qPrintable(error.toString());
    EXPECT_EQ(filetest::entries(filetest::native(stateHome + QStringLiteral("/Ferlo/operations"))).size(), 1);
    intent.abandon();
    EXPECT_EQ(FileOperationJournal().recoverAbandonedOperations(&error), 1);

    qputenv("HOME", savedHome);
    if (hadState)
        qputenv("XDG_STATE_HOME", savedState);
    else
        qunsetenv("XDG_STATE_HOME");
}
