// A shared rules file watched through its folder, with real files and the
// kernel's inotify: changes from elsewhere (renamed over the file, or
// written in place) are reported once the file settled and reads whole; our
// own writes and contents already taken in are not; a conflict is found
// without touching the cached rules.

#include "model/rules/RulesFile.h"
#include "model/rules/SharedRulesWatcher.h"
#include "platform/files/FileEventStream.h"

#include "platform/core/Clock.h"
#include "tests/model/rules/RuleTestSupport.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

#include <unistd.h>

using Set = ComVantorel_FerloRuleSet;
using Watcher = ComVantorel_FerloSharedRulesWatcher;
using platform::Value;

namespace {

class SharedRulesWatching : public ManualClockRuleSetFixture {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("test_model_rules");
        ManualClockRuleSetFixture::SetUp();
        home = watchedFolder(QStringLiteral("Home"));
        auto set = Set::generateNewRuleSetForFolder(home);
        set->rules().append(Value(ruletest::stampRule(QStringLiteral("Bills"), QStringLiteral("bills"))));
        shared = work + QStringLiteral("/Sync/Shared.ferlorules");
        platform::Error error;
        ASSERT_TRUE(set->syncToFile(shared, &error)) << error.toString().toStdString();
        office = watchedFolder(QStringLiteral("Office"));
        ASSERT_TRUE(Set::syncRuleSetForFolder(office, shared, &error)) << error.toString().toStdString();
        ASSERT_TRUE(Set::flushRuleSets());
        // The settle timer never fires by itself here: the test says when time passed.
        watcher.setSettleInterval(3600 * 1000);
        ASSERT_TRUE(watcher.watchPath(shared));
        QObject::connect(&watcher, &Watcher::sharedFileChanged, [this](const QString& path) { reported << path; });
    }
public:
    // The file as another machine would write it, with rules named `names`.
    QByteArray otherMachinesFile(const QStringList& names)
    {
        manualClock.advance(60);
        auto other = std::make_shared<Set>();
        for (const QString& name : names)
            other->rules().append(Value(ruletest::stampRule(name, name)));
        other->setLastModificationTime(platform::Clock::currentDate());
        platform::Error error;
        const QByteArray bytes = ComVantorel_FerloRulesFile::fileData(*other, &error);
        EXPECT_FALSE(bytes.isEmpty()) << error.toString().toStdString();
        manualClock.advance(60);
        return bytes;
    }

    static void writeInPlace(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(mode));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // As sync tools do: a new file beside it, renamed over it.
    static void replaceByRename(const QString& path, const QByteArray& bytes)
    {
        const QString temporary = path + QStringLiteral(".partial~");
        writeInPlace(temporary, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }

    // The events of what just happened, then one settle interval without change.
    QStringList reportedAfterSettling()
    {
        reported.clear();
        watcher.readQueuedEvents();
        watcher.checkPending();
        return reported;
    }

    ComVantorel_FerloFolder::Ptr home, office;
    QString shared;
    Watcher watcher;
    QStringList reported;
};

TEST_F(SharedRulesWatching, OnlyChangesFromElsewhereAreReported)
{
    struct Case {
        const char* what;
        std::function<void(SharedRulesWatching&)> change;
        bool reported;
    };
    const Case cases[] = {
        {"another machine renames a new file over it",
         [](SharedRulesWatching& t) { replaceByRename(t.shared, t.otherMachinesFile({QStringLiteral("Remote")})); },
         true},
        {"another machine writes it in place",
         [](SharedRulesWatching& t) { writeInPlace(t.shared, t.otherMachinesFile({QStringLiteral("In place")})); },
         true},
        {"our own flush writes it",
         [](SharedRulesWatching& t) {
             const auto set = Set::ruleSetForFolder(t.home);
             set->addToDirtyMask(Set::sharedFileBit);
             ASSERT_TRUE(set->flush());
         },
         false},
        {"the same content is written again", [](SharedRulesWatching& t) { replaceByRename(t.shared, readAll(t.shared)); },
         false},
        {"another file in the same folder changes",
         [](SharedRulesWatching& t) { writeInPlace(t.shared + QStringLiteral(".notes.txt"), "notes"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(reportedAfterSettling(), c.reported ? QStringList{shared} : QStringList());
        // What was reported is then taken in, as the pane does.
        platform::Error error;
        if (c.reported) {
            ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error)) << error.toString().toStdString();
        }
        EXPECT_EQ(reportedAfterSettling(), QStringList()) << "a content taken in is no news";
    }
}

TEST_F(SharedRulesWatching, AFileBeingWrittenIsReadOnlyOnceItSettledWhole)
{
    const QByteArray whole = otherMachinesFile({QStringLiteral("Remote")});

    // A first piece: the header is there, the archive is not.
    writeInPlace(shared, whole.left(whole.size() / 2));
    watcher.readQueuedEvents();
    EXPECT_EQ(watcher.pendingPaths(), QStringList{shared});
    // It grows before the interval ends: looked at again later, not read.
    writeInPlace(shared, whole.mid(whole.size() / 2, 10), QIODevice::Append);
    watcher.checkPending();
    EXPECT_EQ(watcher.pendingPaths(), QStringList{shared});
    EXPECT_EQ(reported.count(), 0);
    // It stays cut short for a whole interval: its digest says it is not whole.
    watcher.checkPending();
    EXPECT_TRUE(watcher.pendingPaths().isEmpty());
    EXPECT_EQ(reported.count(), 0);

    // Its writer finishes: that change is reported, once.
    writeInPlace(shared, whole.mid(whole.size() / 2 + 10), QIODevice::Append);
    watcher.readQueuedEvents();
    watcher.checkPending();
    EXPECT_EQ(reported, QStringList{shared});
}

// A change is read once the file stays still, whether or not its writer
// closed it: a file emptied through its path is never opened or closed.
TEST_F(SharedRulesWatching, AChangeWithoutACloseIsReadOnceTheFileStaysStill)
{
    ASSERT_EQ(::truncate(QFile::encodeName(shared).constData(), 0), 0);
    watcher.readQueuedEvents();
    EXPECT_EQ(watcher.pendingPaths(), QStringList{shared});
    watcher.checkPending();
    EXPECT_EQ(reported, QStringList{shared}) << "an emptied file is told, as when its writer closes it";

    // A writer that keeps the file open after writing it whole.
    const QByteArray theirs = otherMachinesFile({QStringLiteral("Kept open")});
    QFile writer(shared);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    ASSERT_EQ(writer.write(theirs), theirs.size());
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(reportedAfterSettling(), QStringList{shared});
    platform::Error error;
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error)) << error.toString().toStdString();
    EXPECT_EQ(Set::ruleSetForFolder(home)->ruleList().size(), 1u);
    writer.close();
    EXPECT_EQ(reportedAfterSettling(), QStringList()) << "its close brings nothing new";
}

// A synced folder may hold much besides the rules file: a large file
// written below it, block after block, never wakes the watcher; a write to
// the rules file itself, with its writer keeping it open, still does.
TEST_F(SharedRulesWatching, WritesBelowTheFolderDoNotWakeTheWatcher)
{
    const QList<platform::FileEventStream*> streams = watcher.findChildren<platform::FileEventStream*>();
    ASSERT_EQ(streams.size(), 1);
    int wakes = 0;
    QStringList heard;
    QObject::connect(streams.first(), &platform::FileEventStream::eventsReceived,
                     [&](const QList<platform::FileEventStream::Event>& events) {
                         ++wakes;
                         for (const auto& event : events)
                             heard << event.path;
                     });
    const QString photos = work + QStringLiteral("/Sync/Photos");
    const QString large = photos + QStringLiteral("/holiday.raw");
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return heard.contains(photos); })) << "the new folder is followed";
    QFile writer(large);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return heard.contains(large); })) << "the new file is heard";

    wakes = 0;
    const QByteArray block(64 * 1024, 'p');
    for (int i = 0; i < 160; ++i) {
        ASSERT_EQ(writer.write(block), block.size());
        ASSERT_TRUE(writer.flush());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(wakes, 0) << "10 MB written below the folder";
    EXPECT_TRUE(watcher.pendingPaths().isEmpty());

    QFile own(shared);
    ASSERT_TRUE(own.open(QIODevice::Append));
    ASSERT_EQ(own.write("more"), 4);
    ASSERT_TRUE(own.flush());
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return watcher.pendingPaths() == QStringList{shared}; }));
    EXPECT_EQ(wakes, 1);
}

TEST_F(SharedRulesWatching, AConflictIsFoundWithoutTouchingTheCachedRules)
{
    EXPECT_FALSE(Set::sharedFileConflictForFolder(home)) << "nothing changed";
    replaceByRename(shared, otherMachinesFile({QStringLiteral("Remote")}));
    EXPECT_FALSE(Set::sharedFileConflictForFolder(home)) << "only the shared file changed";

    const auto set = Set::ruleSetForFolder(home);
    set->rules().append(Value(ruletest::stampRule(QStringLiteral("Local"), QStringLiteral("local"))));
    set->addToDirtyMask(Set::localFileBit);
    ASSERT_TRUE(set->flush());
    manualClock.advance(60);
    const quint64 mask = set->dirtyMask();
    EXPECT_TRUE(Set::sharedFileConflictForFolder(home));
    EXPECT_EQ(Set::ruleSetForFolder(home), set);
    EXPECT_EQ(set->ruleList().size(), 2u);
    EXPECT_EQ(set->dirtyMask(), mask);

    // Keeping the local copy takes the file's content in as seen: its
    // events are no news, and the next flush replaces it.
    platform::Error error;
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error, [] { return false; }));
    EXPECT_TRUE(Set::isKnownSharedFileDigest(shared, ComVantorel_FerloRulesFile::contentDigestAt(shared)));
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(Set::readRuleSetFromFile(shared, nullptr, &error)->ruleList().size(), 2u);
    EXPECT_TRUE(Set::isKnownSharedFileDigest(shared, ComVantorel_FerloRulesFile::contentDigestAt(shared)));
}

TEST_F(SharedRulesWatching, AHeldSharedFileIsLeftAloneUntilReleased)
{
    const QByteArray theirs = otherMachinesFile({QStringLiteral("Remote")});
    replaceByRename(shared, theirs);
    Set::setSharedFileHeld(shared, true);
    const auto set = Set::ruleSetForFolder(home);
    set->rules().append(Value(ruletest::stampRule(QStringLiteral("Local"), QStringLiteral("local"))));
    set->dirty();
    const auto syncedBefore = set->lastSyncTime();

    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(readAll(shared), theirs);
    EXPECT_EQ(Set::readRuleSetFromFile(Set::_ruleSetFilePathForFolder(*home), nullptr, nullptr)->ruleList().size(), 2u)
        << "the own copy is saved";
    EXPECT_EQ(set->lastSyncTime(), syncedBefore) << "not in sync while the file waits";
    EXPECT_TRUE(Set::sharedFileConflictForFolder(home)) << "the decision is still open";

    // Released but not decided: their change is still never written over.
    Set::setSharedFileHeld(shared, false);
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(readAll(shared), theirs);
    // Decided for the local copy: written then.
    platform::Error error;
    ASSERT_TRUE(Set::refreshRuleSetForFolder(home, &error, [] { return false; }));
    ASSERT_TRUE(Set::flushRuleSets());
    EXPECT_EQ(Set::readRuleSetFromFile(shared, nullptr, nullptr)->ruleList().size(), 2u) << "written once decided";
    EXPECT_EQ(set->dirtyMask(), 0u);
}

TEST_F(SharedRulesWatching, PollingNotesChangesThatSentNoEvent)
{
    // As on a file system whose changes come from other machines: no events are read.
    EXPECT_FALSE(watcher.isPolling()) << "a local folder sends events";
    watcher.pollChanges();
    EXPECT_TRUE(watcher.pendingPaths().isEmpty()) << "unchanged";
    replaceByRename(shared, otherMachinesFile({QStringLiteral("Remote")}));
    watcher.pollChanges();
    EXPECT_EQ(watcher.pendingPaths(), QStringList{shared});
    watcher.checkPending();
    EXPECT_EQ(reported, QStringList{shared});
    watcher.pollChanges();
    EXPECT_TRUE(watcher.pendingPaths().isEmpty()) << "seen once";
}

TEST_F(SharedRulesWatching, UnwatchingTheLastFileOfAFolderEndsItsWatch)
{
    const QString second = work + QStringLiteral("/Sync/Second.ferlorules");
    ASSERT_TRUE(watcher.watchPath(second));
    watcher.unwatchPath(shared);
    replaceByRename(shared, otherMachinesFile({QStringLiteral("Remote")}));
    EXPECT_EQ(reportedAfterSettling(), QStringList()) << "no longer watched";
    EXPECT_EQ(watcher.watchedPaths(), QStringList{second});
    watcher.unwatchPath(second);
    EXPECT_TRUE(watcher.watchedPaths().isEmpty());
    EXPECT_FALSE(watcher.watchPath(QString()));
}

} // namespace
