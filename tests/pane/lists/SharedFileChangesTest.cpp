// A shared rules file under the ways sync tools and people rewrite files,
// in the real settings window (offscreen) on a real file system: inotify,
// rename, links, rsync --backup, the freedesktop Trash (trash-put). Whatever
// happens at the shared path, no rule is lost (the outside version is taken
// in, or the local one kept and written, or the user is asked) and nothing
// is ever written anywhere but at the shared file's own path.

#include "tests/pane/lists/RuleSyncFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

using Set = ComVantorel_FerloRuleSet;
using Sync = ComVantorel_FerloRuleSyncController;

namespace {

// Adds to the sync fixture a file of the user's that must stay untouched, a snapshot of the files
// around the shared one, and ways to replace the shared file from outside. The tests make a
// change, let it settle, answer any alert, and then compare the rules in memory, the folders' own
// copies and the shared file.
class SharedFileChanges : public RuleSync {
protected:
    void SetUp() override
    {
        RuleSync::SetUp();
        victim = home + QStringLiteral("/.bashrc");
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without the victim in place.
        ASSERT_TRUE(writeFile(victim, "export PATH=/usr/bin\n"));
    }

    // Every file that is not the shared file, in the synced folder, the home
    // folder's dot files and the Trash, with a digest of what it holds.
    QMap<QString, QByteArray> outsideTheSharedFile() const
    {
        // Keyed by path, so two snapshots are equal only if the same files exist with the same
        // digests: a new, a missing and a changed file each make them differ.
        QMap<QString, QByteArray> found;
        for (const QString& root : {work + QStringLiteral("/Synced"), dataHome + QStringLiteral("/Trash"), home}) {
            // The home folder is read at its top level only, the other two roots with their
            // subfolders. Hidden is needed for dot files such as .bashrc and for temporary files
            // with a leading dot.
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            root == home ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Only this exact path is left out. If a folder stands there, files written into
                // it still count as outside.
                if (path != shared)
                    found.insert(path, QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256));
            }
        }
        return found;
    }

    // Puts `item` at the shared path by renaming it over whatever stands there.
    void renameOverShared(const QString& item)
    {
        // Uses std::rename because QFile::rename does not replace an existing file. It moves a
        // link as a link, without following it, and the old entry gives way in one step.
        ASSERT_EQ(std::rename(QFile::encodeName(item).constData(), QFile::encodeName(shared).constData()), 0);
    }

    // What another machine's sync tool leaves in a staging folder, ready to be put in place.
    QString staged(const QStringList& names)
    {
        // One fixed path, so a second call overwrites what the first one staged. It lies beside
        // the synced folder, not in it, and so stays out of the snapshot.
        const QString path = work + QStringLiteral("/staging/Shared.ferlorules");
        EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/staging")));
        EXPECT_TRUE(writeFile(path, otherMachinesFile(names)));
        return path;
    }

    // Copies and pastes the inbox's first rule through the rule list, as the user does.
    void copyAndPasteHere()
    {
        auto& rules = lists->tab().rules();
        // Going to the desk first makes the step to the inbox a real change of folder, whichever
        // was current before.
        lists->tab().folders().setCurrentFolder(listed(desk));
        lists->tab().folders().setCurrentFolder(listed(inbox));
        rules.selectVisibleRows({0});
        const QByteArray copied = rules.copyData();
        ASSERT_FALSE(copied.isEmpty());
        rules.pasteData(copied);
    }

    // Path of the user's file that links at the shared path point at; SetUp gives it known bytes.
    QString victim;
};

// The link is refused with a failure alert. An edit made afterwards goes to the inbox's own copy,
// and the victim is compared after that save and again after the rules are dropped and read anew.
TEST_F(SharedFileChanges, ALinkPutAtTheSharedPathIsNeverWrittenThroughNorTakenForTheFile)
{
    const QByteArray before = readAll(victim);
    const QString link = work + QStringLiteral("/Synced/.link");
    // The link is made under another name first, then renamed over the shared file, so the path
    // never stands empty in between.
    ASSERT_TRUE(QFile::link(victim, link));
    renameOverShared(link);
    settleInterval();
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.asked().last().request.title, Sync::failureTitle());
    EXPECT_TRUE(alerts.asked().last().request.text.contains(QStringLiteral("link"))) 
        << alerts.asked().last().request.text.toStdString();
    alerts.answerWaiting(0);
    settle();

    copyAndPasteHere();
    pref->syncSettings();
    EXPECT_EQ(readAll(victim), before) << "the link's target is never written";
    EXPECT_EQ(names(inbox), (QStringList{"Bills", "Copy of Bills"}));
    EXPECT_EQ(namesInFile(ownCopy(inbox)), (QStringList{"Bills", "Copy of Bills"})) << "the edit is kept here";

    // The next session does not take the link for the file either.
    Set::deleteAllRules();
    // With the rule sets dropped, these names have to be read from disk again, which shows that
    // the pasted rule survived.
    EXPECT_EQ(names(inbox), (QStringList{"Bills", "Copy of Bills"}));
    pref->syncSettings();
    EXPECT_EQ(readAll(victim), before);
}

TEST_F(SharedFileChanges, AChangeWithinTheSettleTimeIsNeverOverwrittenByALocalEdit)
{
    // Long enough that the edit and the save below both happen before the outside change is
    // reported.
    sync->watcher().setSettleInterval(300);
    otherMachineWrites({QStringLiteral("Remote 1"), QStringLiteral("Remote 2"), QStringLiteral("Remote 3")});
    // Taken before the local edit, so the comparison after the save shows whether the save
    // replaced the other machine's file.
    const QByteArray theirs = ComVantorel_FerloRulesFile::contentDigestAt(shared);
    editHere(QStringLiteral("Local"));
    pref->syncSettings();
    EXPECT_EQ(ComVantorel_FerloRulesFile::contentDigestAt(shared), theirs) << "saved over the other machine's rules";
    EXPECT_EQ(namesInFile(ownCopy(inbox)), (QStringList{"Bills", "Local"})) << "the edit is kept here meanwhile";

    ASSERT_TRUE(waitFor([&] { return alerts.waitingCount() == 1; })) << "the change is offered as a conflict";
    EXPECT_EQ(alerts.asked().last().request.title, Sync::conflictTitle());
    // Answer 0 takes the outside version: the rule "Local" goes and the three remote rules stay.
    // Answer 1, used in other tests here, keeps the local rules.
    alerts.answerWaiting(0);
    settle();
    EXPECT_EQ(names(inbox), (QStringList{"Remote 1", "Remote 2", "Remote 3"}));
    EXPECT_EQ(namesInFile(shared), (QStringList{"Remote 1", "Remote 2", "Remote 3"}));
}

// rsync --backup renames the old file aside and puts the new one in place;
// trash-put moves it into the Trash, and a new one comes later.
TEST_F(SharedFileChanges, AFileRenamedAsideOrTrashedLeavesTheFoldersWithTheFileAtThePath)
{
    struct Case {
        const char* what;
        std::function<void()> replace;
        // Where the old file ends up once it is replaced: the shared path with "~" added for
        // rsync, the Trash's files folder for trash-put.
        QString oldIdentity;
    };
    const QString trashed = dataHome + QStringLiteral("/Trash/files/Shared.ferlorules");
    const Case cases[] = {
        {"rsync --backup",
         [&] { runTool(QStringLiteral("rsync"), {QStringLiteral("--backup"), staged({"Backup round"}), shared}); },
         shared + QLatin1Char('~')},
        {"trash-put, then a new file",
         [&] {
             runTool(QStringLiteral("trash-put"), {shared});
             ASSERT_FALSE(QFileInfo::exists(shared));
             // Lets the missing file be noticed before the new one arrives, so the two steps are
             // not seen as a single replacement.
             settleInterval();
             renameOverShared(staged({"Trash round"}));
         },
         trashed},
    };
    // The second round starts from what the first one left. The staged rules have different names,
    // "Backup round" and "Trash round", so leftovers cannot pass for the new file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.replace();
        settleInterval();
        ASSERT_TRUE(QFileInfo::exists(c.oldIdentity));
        const QByteArray old = readAll(c.oldIdentity);
        const QStringList theirs = namesInFile(shared);
        // The text after << is evaluated only when the check fails, so first() is not called on an
        // empty list.
        ASSERT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
        EXPECT_EQ(names(inbox), theirs) << "the new file at the path is taken in";
        EXPECT_EQ(names(desk), theirs);

        editHere(QStringLiteral("After %1").arg(QLatin1String(c.what)));
        pref->syncSettings();
        // A writer that followed the old file to its new name, and not the path, would change
        // these bytes.
        EXPECT_EQ(readAll(c.oldIdentity), old) << "nothing is written into the old file";
        EXPECT_EQ(namesInFile(shared), names(inbox)) << "the edit goes to the file at the path";
        settleInterval();
        Set::deleteAllRules();
        EXPECT_EQ(names(desk), namesInFile(shared)) << "the next session follows the path too";
    }
}

// Both sides change, so one conflict is raised. Answer 1 keeps "Bills" and "Kept" and drops
// "Theirs".
TEST_F(SharedFileChanges, KeepLocalCopyWritesTheKeptRulesAtOnceAndARestartShowsThem)
{
    editHere(QStringLiteral("Kept"));
    otherMachineWrites({QStringLiteral("Theirs")});
    settleInterval();
    ASSERT_EQ(alerts.waitingCount(), 1);
    alerts.answerWaiting(1);
    settle();
    // No syncSettings call comes between the answer and this check, so the answer itself has to
    // cause the write.
    EXPECT_EQ(namesInFile(shared), (QStringList{"Bills", "Kept"})) << "written at once, not at some later save";
    EXPECT_EQ(namesInFile(ownCopy(inbox)), (QStringList{"Bills", "Kept"}));
    EXPECT_EQ(namesInFile(ownCopy(desk)), (QStringList{"Bills", "Kept"}));
    // Gives the watcher time to report the write just made; a second alert would mean it was
    // mistaken for an outside change.
    settleInterval();
    EXPECT_EQ(alerts.asked().size(), 1) << "our own write is no news";
    Set::deleteAllRules();
    EXPECT_EQ(names(inbox), (QStringList{"Bills", "Kept"}));
    EXPECT_EQ(names(desk), (QStringList{"Bills", "Kept"}));
}

// Each round replaces the whole list, so after round 2 only "Remote 2" may be left, in memory, in
// both own copies and in the shared file.
TEST_F(SharedFileChanges, EveryOutsideChangeIsTakenInWithoutAskingWhileNothingChangedHere)
{
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QStringList theirs{QStringLiteral("Remote %1").arg(round)};
        otherMachineWrites(theirs);
        settleInterval();
        EXPECT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
        EXPECT_EQ(names(inbox), theirs);
        EXPECT_EQ(namesInFile(ownCopy(inbox)), theirs) << "the own copies follow at once";
        EXPECT_EQ(namesInFile(ownCopy(desk)), theirs);
        EXPECT_EQ(namesInFile(shared), theirs);
    }
}

// Ignores SIGXFSZ and limits the size of files this process writes, for its lifetime.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so keep the scope of an instance small: other writes
    // past the limit fail as well.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal's default action ends the process. With it ignored, a write past the limit
        // fails with an error that the code under test can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // Comes after the limit is lifted, so there is no moment with the low limit and the old
        // handler together.
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another instance
    // still needs them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

// Saves a folder's rules to a file that already has other contents, first with too little room and
// then with enough. Writing in place would truncate the old contents before the failure.
TEST_F(SharedFileChanges, ANewSharedFileIsWrittenBesideTheChosenOneSoAFailedWriteLeavesItWhole)
{
    const QString chosen = work + QStringLiteral("/Synced/Office.ferlorules");
    ASSERT_TRUE(writeFile(chosen, "what was there"));
    const auto office = watchedFolder(QStringLiteral("Office"));
    lists->tab().folders().insertFolder(office, -1);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Scans"), QStringLiteral("s")), office);
    // Saves the new folder and its rule while there is still room, so that the limit below meets
    // the write of the chosen file.
    pref->syncSettings();
    {
        // Room for a few bytes only: the rules cannot be written.
        FileSizeLimit limit(64);
        sync->applySyncChoice(office, chosen, true);
    }
    settle();
    ASSERT_FALSE(alerts.asked().isEmpty());
    EXPECT_EQ(alerts.asked().last().request.title, Sync::failureTitle());
    EXPECT_EQ(readAll(chosen), "what was there");
    QDir synced(work + QStringLiteral("/Synced"));
    // The two are the shared file and the chosen one. Hidden files are listed so that a leftover
    // with a leading dot would be counted.
    EXPECT_EQ(synced.entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";

    // The same call without the limit succeeds, which shows that the lack of room caused the
    // failure and that the choice can be repeated.
    sync->applySyncChoice(office, chosen, true);
    EXPECT_EQ(namesInFile(chosen), QStringList{"Scans"}) << "with room, the rules replace it";
}

// The picked path leads into the support folder only through the link, so comparing the path's
// text with the folder's would miss it.
TEST_F(SharedFileChanges, TheSupportFolderIsRefusedWhenReachedThroughALink)
{
    const QString support = ComVantorel_FerloCommon::ferloApplicationSupportPath();
    ASSERT_TRUE(QDir().mkpath(support));
    const QString linked = work + QStringLiteral("/Linked support");
    ASSERT_TRUE(QFile::link(support, linked));
    auto& sheet = sync->syncOptions();
    // Stands in for the file dialog and hands over the path at once, without waiting for a user.
    sheet.setFileChooser([&](QWidget*, ComVantorel_FerloSyncOptionsController::Panel, const QString&,
                             std::function<void(QString)> done) { done(linked + QStringLiteral("/x.ferlorules")); });
    lists->tab().folders().setCurrentFolder(listed(desk));
    sync->showSyncOptions();
    // Queued before the pick, so the answer is ready if the refusal is raised during the call
    // below.
    alerts.queueAnswer(0);
    sheet.createNewPath();
    settle();
    ASSERT_FALSE(alerts.asked().isEmpty());
    EXPECT_EQ(alerts.asked().last().request.text, ComVantorel_FerloSyncOptionsController::supportFolderRefusal());
    EXPECT_EQ(sheet.path(), shared) << "the pick is refused";
    sheet.sheet()->reject();
    settle();
}

// ------------------------------------------------------------ the table

enum class Outcome { taken, refused, conflict };

// Declared ahead because the table's row type takes a reference to the fixture, while the fixture
// needs the complete row type as its parameter.
class OutsideChanges;

struct OutsideChange {
    // Also forms the test's name, so it must stay unique once everything but letters has become an
    // underscore.
    const char* name;
    // Changes the shared file from outside; may run settle intervals itself.
    std::function<void(OutsideChanges&)> change;
    // The user edits a rule here before the change settled.
    bool editWithinSettle;
    // Picks the checks to run. Taken: the outside rules replace the local ones without an alert.
    // Refused: a failure alert, and the local rules stay. Conflict: the user is asked, and the
    // test keeps the local rules.
    Outcome outcome;
};

// The table's lambdas are not members and cannot reach protected ones, so the helpers they call
// are made public here and the two paths are handed out by value.
class OutsideChanges : public SharedFileChanges, public ::testing::WithParamInterface<OutsideChange> {
public:
    // Gives the table's lambdas the fixture's helpers.
    using SharedFileChanges::otherMachineWrites;
    using SharedFileChanges::otherMachinesFile;
    using SharedFileChanges::renameOverShared;
    using SharedFileChanges::runTool;
    using SharedFileChanges::settleInterval;
    using SharedFileChanges::staged;
    QString sharedPath() const { return shared; }
    QString victimPath() const { return victim; }
};

// Truncates and rewrites the same file, where renameOverShared puts another file in its place. The
// file is empty for a moment, and stays empty if `bytes` is.
void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file whose header and digest are sound but whose archive is not one.
QByteArray damagedFile()
{
    // The digest is computed over the damaged bytes themselves, so comparing digests cannot reject
    // the file; only reading the archive can.
    const QByteArray archive = "bplist00 damaged beyond reading";
    QByteArray bytes = ComVantorel_FerloRulesFile::magic;
    bytes += QByteArray::fromHex("00000016");
    bytes += QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
    return bytes + archive;
}

// A change expected to be taken must end with "Theirs" as the only rule in the shared file, since
// the test compares with exactly that name.
const OutsideChange outsideChanges[] = {
    {"renamed over", [](OutsideChanges& o) { o.otherMachineWrites({"Theirs"}); },
     false, Outcome::taken},
    {"written in place",
     [](OutsideChanges& o) {
         writeInPlace(o.sharedPath(), o.otherMachinesFile({"Theirs"}));
     },
     false, Outcome::taken},
    {"half-written, then whole",
     [](OutsideChanges& o) {
         const QByteArray whole = o.otherMachinesFile({"Theirs"});
         writeInPlace(o.sharedPath(), whole.left(whole.size() / 2));
         // Lets the half file settle and be looked at. As the outcome is "taken", that half may
         // not raise an alert.
         o.settleInterval();
         writeInPlace(o.sharedPath(), whole);
     },
     false, Outcome::taken},
    {"emptied", [](OutsideChanges& o) { writeInPlace(o.sharedPath(), {}); }, false,
     Outcome::refused},
    {"renamed aside, then new",
     [](OutsideChanges& o) {
         o.runTool(QStringLiteral("rsync"), {QStringLiteral("--backup"), o.staged({"Theirs"}), o.sharedPath()});
     },
     false, Outcome::taken},
    {"trashed, then new",
     [](OutsideChanges& o) {
         o.runTool(QStringLiteral("trash-put"), {o.sharedPath()});
         o.settleInterval();
         o.renameOverShared(o.staged({"Theirs"}));
     },
     false, Outcome::taken},
    {"a link",
     [](OutsideChanges& o) {
         const QString link = o.sharedPath() + QStringLiteral(".link");
         ASSERT_TRUE(QFile::link(o.victimPath(), link));
         o.renameOverShared(link);
     },
     false, Outcome::refused},
    {"a folder",
     [](OutsideChanges& o) {
         // The file has to go first, as a folder cannot be created where a file stands.
         ASSERT_TRUE(QFile::remove(o.sharedPath()));
         ASSERT_TRUE(QDir().mkpath(o.sharedPath()));
     },
     false, Outcome::refused},
    {"damaged", [](OutsideChanges& o) { writeInPlace(o.sharedPath(), damagedFile()); },
     false, Outcome::refused},
    {"a quick succession",
     [](OutsideChanges& o) {
         // Twenty versions with no wait between them; just the last one, written after the loop,
         // has to win.
         for (int i = 1; i <= 20; ++i)
             o.otherMachineWrites({QStringLiteral("Round %1").arg(i)});
         o.otherMachineWrites({"Theirs"});
     },
     false, Outcome::taken},
    {"within the settle time, then a local edit",
     [](OutsideChanges& o) { o.otherMachineWrites({"Theirs"}); }, true,
     Outcome::conflict},
};

// Runs for each row: the change, an optional local edit, the expected outcome, then a later edit
// that must survive a reload whatever the outcome was.
TEST_P(OutsideChanges, EndWithNoRuleLostAndNothingWrittenElsewhere)
{
    const OutsideChange& c = GetParam();
    c.change(*this);
    if (c.editWithinSettle) {
        editHere(QStringLiteral("Local"));
        pref->syncSettings();
    }
    // Taken after the change, so a backup or a trashed file it left belongs to the baseline, but
    // before the settling, so whatever the program writes in response shows as a difference.
    const QMap<QString, QByteArray> outside = outsideTheSharedFile();
    const QStringList local = names(inbox);
    settleInterval();

    switch (c.outcome) {
    case Outcome::taken:
        EXPECT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
        EXPECT_EQ(names(inbox), QStringList{"Theirs"});
        break;
    case Outcome::refused:
        ASSERT_EQ(alerts.asked().size(), 1);
        EXPECT_EQ(alerts.asked().last().request.title, Sync::failureTitle());
        alerts.answerWaiting(0);
        settle();
        // Acknowledging the failure must not alter the rules; they are the ones read before the
        // change settled.
        EXPECT_EQ(names(inbox), local);
        break;
    case Outcome::conflict:
        ASSERT_EQ(alerts.waitingCount(), 1);
        EXPECT_EQ(alerts.asked().last().request.title, Sync::conflictTitle());
        alerts.answerWaiting(1);
        settle();
        EXPECT_EQ(names(inbox), local);
        EXPECT_EQ(namesInFile(shared), local) << "the kept rules are written";
        break;
    }
    settle();
    EXPECT_EQ(names(desk), names(inbox));

    // A later edit here: kept, and written nowhere but at the shared path.
    editHere(QStringLiteral("Later"));
    pref->syncSettings();
    settleInterval();
    const QStringList now = names(inbox);
    EXPECT_TRUE(now.contains(QStringLiteral("Later")));
    EXPECT_EQ(namesInFile(ownCopy(inbox)), now);
    // After a refusal the path may hold a link, a folder or an unreadable file, so nothing is
    // asked of it. The own copy above and the snapshot below still apply.
    if (c.outcome != Outcome::refused) {
        EXPECT_EQ(namesInFile(shared), now);
    }
    EXPECT_EQ(outsideTheSharedFile(), outside) << "a write outside the shared file's path";
    Set::deleteAllRules();
    EXPECT_EQ(names(inbox), now) << "as the next session reads them";
}

INSTANTIATE_TEST_SUITE_P(SharedFile, OutsideChanges, ::testing::ValuesIn(outsideChanges),
                         [](const ::testing::TestParamInfo<OutsideChange>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // Test names may hold only letters, digits and underscores, so
                             // "renamed aside, then new" becomes "renamed_aside_then_new". Digits
                             // are replaced too: two rows that differ only in a number would get
                             // the same name, which the framework rejects.
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("_"));
                             return name.toStdString();
                         });

} // namespace
