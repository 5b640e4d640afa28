/*
 * Drives move and copy actions through tables of cases and compares the files on disk, the growth
 * of the Trash, the flags in the run dictionary and the error on the file data. MoveCopyActionTest
 * runs its tests twice, with the destination on the source's file system and on a second, mounted
 * one; placed() and everything() hide the difference, so one table serves both. Cases share one
 * temporary root, so each clears its folders first and measures the Trash by difference.
 * MoveCopyFailuresTest adds links, destinations that vanish or change, the Trash itself and the
 * registered names.
 */
#include "tests/model/actions/ActionFixture.h"

#include "model/actions/CopyAction.h"
#include "model/actions/MoveAction.h"
#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/FileDB.h"
#include "model/files/TrashFolder.h"
#include "platform/core/ClassRegistry.h"
#include "platform/files/FileAnnotations.h"
#include "platform/files/Trash.h"
#include "tests/support/TrashList.h"

#include <fcntl.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace actiontest;
using Action = ComVantorel_FerloAction;
using platform::Dictionary;
using platform::Value;

namespace {

// One conflict case of move or copy. The source is "w/a/b/<source>" holding
// "new", below the watched folder "w". Paths starting "out" lie on the
// destination's file system (another one in the AcrossFileSystems run);
// "{root}" stands for the temporary root without its leading "/". A `before`
// entry with the contents "<hardlink>" is a hard link of the source.
struct TransferCase {
    // Shown by SCOPED_TRACE when a check fails, which is how a failure in the shared loop is tied
    // to its row.
    const char* name;
    const char* kind;
    const char* source;
    QList<std::pair<const char*, const char*>> before;
    // Copied into the action's options one by one; what is not named here keeps the action's
    // default.
    Dictionary options;
    const char* destination; // a folder, or "trash"
    // The action's own answer. It is true as well where the item was skipped or thrown away, so it
    // tells success and not that something was transferred.
    bool result;
    // Written as path=contents, sorted and joined by "; ". A blank sorts before a dot, so
    // out/report 2.txt stands before out/report.txt.
    const char* after;       // listing() of everything but Trash folders
    // How many items the Trash gains in this case, not how many it holds.
    int trashed;
    const char* flags;       // the run dictionary's true keys, sorted
    const char* error;       // the file's last error message
};

// No option at all: keeping both items under different names is the default.
const Dictionary keepBoth{};
const Dictionary replace{{Action::replaceExistingKey, 1}};
const Dictionary skip{{Action::replaceExistingKey, 2}};
const Dictionary dupes{{Action::throwAwayDupesKey, true}};
// For the source w/a/b/report.txt, 1 keeps the enclosing folder (out/b), 2 the path below the
// watched folder (out/a/b) and 3 the whole path from the file system's root.
Dictionary structure(int option) { return {{Action::keepFolderStructureKey, option}}; }

// Flags of a transfer that took place, as trueKeys() joins them. A copy has the dirty flag where a
// move has the file-changed flag.
const char* const moved = "File Changed,Track Output File";
const char* const copied = "Dirty,Track Output File";
const char* const source = "w/a/b/report.txt=new";

// Each conflict is listed for both kinds where they differ. On a taken name with skip, a move
// trashes its source while a copy leaves it; both set the stop flag. The same holds for an equal
// duplicate.
const QList<TransferCase>& cases()
{
    // Some rows need a closer look. A source called report (1).txt is compared with report.txt in
    // the destination, so equal contents make it a duplicate. Moving into the item's own folder is
    // refused, but with the enclosing folder kept the target is w/a/b/b, which is a different
    // place. In the hard link row both names lead to one file, and replacing would trash the very
    // item to be moved, so the move is refused before anything is touched.
    static const QList<TransferCase> all{
        {"MoveIntoEmptyFolder", "move", "report.txt", {}, keepBoth, "out", true, "out/report.txt=new", 0, moved, ""},
        {"MoveKeepsBothUnderAFreeName", "move", "report.txt", {{"out/report.txt", "old"}}, keepBoth, "out", true,
         "out/report 2.txt=new; out/report.txt=old", 0, moved, ""},
        {"MoveReplacesTrashingTheOldItem", "move", "report.txt", {{"out/report.txt", "old"}}, replace, "out", true,
         "out/report.txt=new", 1, moved, ""},
        {"MoveSkipsATakenNameTrashingTheSource", "move", "report.txt", {{"out/report.txt", "old"}}, skip, "out", true,
         "out/report.txt=old", 1, "Stop", ""},
        {"MoveThrowsAnEqualDuplicateAway", "move", "report.txt", {{"out/report.txt", "new"}}, dupes, "out", true,
         "out/report.txt=new", 1, "Stop", ""},
        {"MoveKeepsADifferentItemOfTheSameName", "move", "report.txt", {{"out/report.txt", "old"}}, dupes, "out", true,
         "out/report 2.txt=new; out/report.txt=old", 0, moved, ""},
        {"MoveFindsTheOriginalOfADuplicateName", "move", "report (1).txt", {{"out/report.txt", "new"}}, dupes, "out",
         true, "out/report.txt=new", 1, "Stop", ""},
        {"MoveKeepsTheEnclosingFolder", "move", "report.txt", {}, structure(1), "out", true, "out/b/report.txt=new", 0,
         moved, ""},
        {"MoveKeepsThePathBelowTheWatchedFolder", "move", "report.txt", {}, structure(2), "out", true,
         "out/a/b/report.txt=new", 0, moved, ""},
        {"MoveKeepsTheWholePath", "move", "report.txt", {}, structure(3), "out", true,
         "out/{root}/w/a/b/report.txt=new", 0, moved, ""},
        {"MoveIntoItsOwnFolderIsRefused", "move", "report.txt", {}, keepBoth, "w/a/b", false, source, 0, "Dirty",
         "Could not move report.txt. Source and destination are the same."},
        {"MoveIntoItsOwnFolderWithItsStructureGoesOneLevelDown", "move", "report.txt", {}, structure(1), "w/a/b", true,
         "w/a/b/b/report.txt=new", 0, moved, ""},
        {"MoveNeverTrashesTheSourceReachedUnderAnotherName", "move", "report.txt", {{"out/report.txt", "<hardlink>"}},
         replace, "out", false, "out/report.txt=new; w/a/b/report.txt=new", 0, "Dirty",
         "Could not move report.txt. Source and destination are the same."},
        {"MoveIntoAFolderThatIsAFileFails", "move", "report.txt", {{"out/b", "plain"}}, structure(1), "out", false,
         "out/b=plain; w/a/b/report.txt=new", 0, "Dirty", "Failed to create folder b."},
        {"MoveToTheTrashIsATrashing", "move", "report.txt", {}, keepBoth, "trash", true, "", 1, moved, ""},
        {"CopyIntoEmptyFolder", "copy", "report.txt", {}, keepBoth, "out", true,
         "out/report.txt=new; w/a/b/report.txt=new", 0, copied, ""},
        {"CopyKeepsBothUnderAFreeName", "copy", "report.txt", {{"out/report.txt", "old"}}, keepBoth, "out", true,
         "out/report 2.txt=new; out/report.txt=old; w/a/b/report.txt=new", 0, copied, ""},
        {"CopyReplacesTrashingTheOldItem", "copy", "report.txt", {{"out/report.txt", "old"}}, replace, "out", true,
         "out/report.txt=new; w/a/b/report.txt=new", 1, copied, ""},
        {"CopySkipsATakenName", "copy", "report.txt", {{"out/report.txt", "old"}}, skip, "out", true,
         "out/report.txt=old; w/a/b/report.txt=new", 0, "Stop", ""},
        {"CopyLeavesAnEqualDuplicateAlone", "copy", "report.txt", {{"out/report.txt", "new"}}, dupes, "out", true,
         "out/report.txt=new; w/a/b/report.txt=new", 0, "Stop", ""},
        {"CopyKeepsTheEnclosingFolder", "copy", "report.txt", {}, structure(1), "out", true,
         "out/b/report.txt=new; w/a/b/report.txt=new", 0, copied, ""},
        {"CopyToTheTrashTrashesACopy", "copy", "report.txt", {}, keepBoth, "trash", true, source, 1, copied, ""},
        {"CopyIntoItsOwnFolderIsRefused", "copy", "report.txt", {}, keepBoth, "w/a/b", false, source, 0, "Dirty",
         "Could not copy file: report.txt. Source and destination are the same."},
    };
    return all;
}

// Values that are not booleans are passed over, such as the unavailable paths or the notes object
// that a test puts in itself. Sorting makes the text independent of the dictionary's order: the
// dirty and tracking flags give "Dirty,Track Output File".
QString trueKeys(const Dictionary& run)
{
    QStringList keys;
    for (const auto& [key, value] : run)
        if (value.isBool() && value.toBool())
            keys << key;
    keys.sort();
    return keys.join(QLatin1Char(','));
}

// The parameter of the suite: where the paths starting with out are placed.
enum class Place { sameFileSystem, acrossFileSystems };

class MoveCopyActionTest : public ActionFixture, public ::testing::WithParamInterface<Place> {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        if (GetParam() == Place::acrossFileSystems) {
            mount_ = mountOwnVolume(QStringLiteral("other"));
            // Where no second file system can be mounted, the run is skipped and not failed.
            if (!mount_->isMounted())
                GTEST_SKIP() << "No second file system: " << mount_->why().toStdString();
        }
    }
    void TearDown() override
    {
        // Released before the fixture's own teardown, so that the volume is no longer mounted
        // below the root at that point. In the run on one file system the pointer is null and this
        // does nothing.
        mount_.reset();
        ActionFixture::TearDown();
    }

    bool across() const { return GetParam() == Place::acrossFileSystems; }
    // "out..." on the destination's file system.
    QString placed(const QString& relative) const
    {
        // The prefix covers out, out2 and everything below them: out/report.txt becomes
        // other/out/report.txt, while w/a/b stays where it is.
        return across() && relative.startsWith(QLatin1String("out")) ? QStringLiteral("other/") + relative : relative;
    }
    // Undoes placed() in the listing, so the expected texts need no second version. The order
    // holds too, since other/out and out both sort before w. It relies on no expected path
    // containing "other/" itself.
    QString everything() const { return listing(root_.path()).replace(QStringLiteral("other/"), QString()); }

    std::unique_ptr<ferlotest::ScopedMount> mount_;
};

} // namespace

TEST_P(MoveCopyActionTest, EachModeAndConflict)
{
    for (const TransferCase& c : cases()) {
        SCOPED_TRACE(c.name);
        if (across() && c.before.size() == 1 && QByteArray(c.before.first().second) == "<hardlink>")
            continue; // a hard link cannot reach another file system
        // Only the source and destination trees are cleared. The Trash keeps the items of earlier
        // cases, hence the count taken before each one.
        QDir(path(QStringLiteral("w"))).removeRecursively();
        QDir(path(placed(QStringLiteral("out")))).removeRecursively();
        const int trashedBefore = trashed(root_.path());

        // Must come before the entries below, because a hard link needs an existing source.
        const QString file = write(QStringLiteral("w/a/b/") + QString::fromUtf8(c.source), "new");
        for (const auto& [relative, contents] : c.before) {
            const QString where = path(placed(QString::fromUtf8(relative)));
            if (QByteArray(contents) == "<hardlink>") {
                // link() does not create missing folders, so the destination is made first.
                QDir().mkpath(QFileInfo(where).path());
                ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(where).constData()), 0);
            } else {
                write(placed(QString::fromUtf8(relative)), contents);
            }
        }
        // A null string marks the Trash from here on, which is no folder at a path of the test's
        // choosing.
        const QString destination = QByteArray(c.destination) == "trash"
            ? QString()
            : path(placed(QString::fromUtf8(c.destination)));
        QDir().mkpath(path(QStringLiteral("w/a/b")));
        if (!destination.isEmpty())
            QDir().mkpath(destination);
        const ComVantorel_FerloFolder::Ptr folder = destination.isEmpty()
            ? ComVantorel_FerloFolder::trashFolder()
            : ComVantorel_FerloFolder::folderWithPath(destination);
        ASSERT_TRUE(folder);

        const std::shared_ptr<Action> action = transferInto(c.kind, folder);
        for (const auto& [key, value] : c.options)
            action->options().setValue(key, value);

        const FilePtr data = fileData(file, path(QStringLiteral("w")));
        Dictionary run;
        EXPECT_EQ(action->executeWithObject(data, &run), c.result);
        QString expected = QString::fromUtf8(c.after);
        // The whole path is repeated below out, so the root is inserted without its leading slash;
        // the slash already stands in the table's text.
        expected.replace(QStringLiteral("{root}"), root_.path().mid(1));
        EXPECT_EQ(everything(), expected);
        // The difference shows that an item went to the Trash and was not simply deleted, which
        // the listing alone could not tell.
        EXPECT_EQ(trashed(root_.path()) - trashedBefore, c.trashed);
        EXPECT_EQ(trueKeys(run), QString::fromUtf8(c.flags));
        EXPECT_EQ(lastErrorMessage(data), QString::fromUtf8(c.error));
        // Only cases with a tracked output are checked. After a stop the source may be in the
        // Trash and there is no new item for the file data to stand for. For a copy this means the
        // file data now points to the copy and not to the source.
        if (c.result && QByteArray(c.flags).contains("Track")) {
            EXPECT_TRUE(QFileInfo::exists(data->path())) << "the file data follows the item";
        }
    }
}

// A copy that a run cut short (a kill) made at a place it noted: the next
// run of the rule takes it as the copy it would make when it holds the
// file's contents, whatever the mode; anything else there is no such copy.
// The source is "w/a/b/report.txt" holding "new"; the notes are the rule's
// own unless said otherwise, and "out..." lies on the destination's file system.
struct NotedCopyCase {
    const char* name;
    // The same modes as in the other table; a noted copy with equal contents has to be recognised
    // under each of those used here.
    Dictionary options;
    QList<std::pair<const char*, const char*>> before;
    QStringList noted;      // places noted by an earlier run
    bool otherRule;         // the notes are another rule's
    const char* after;      // listing() of everything but Trash folders
    const char* standsFor;  // where the file data ends
    // In the order of the record: places noted earlier come first and a new one is added at the
    // end. Notes of another rule are not listed here.
    QStringList notedAfter; // the places the record notes afterwards
};

TEST_P(MoveCopyActionTest, ACopyNotedByARunCutShortIsTakenOnlyWhenItHoldsTheContents)
{
    const QString out = QStringLiteral("out/report.txt");
    const QString rest = QStringLiteral("w/a/b/report.txt=new");
    // Compare the rows with the plain conflict cases. With duplicates thrown away, an equal item
    // in the destination normally stops the run; when it is the rule's own noted copy, the action
    // counts as done and the rule goes on. With replacing, the noted copy stays instead of being
    // trashed. In CopiesAgainBesideOtherContents the noted place holds "edited", so a second copy
    // is made and both places remain noted.
    const QList<NotedCopyCase> cases{
        {"TakesItsCopy", keepBoth, {{"out/report.txt", "new"}}, {out}, false, "out/report.txt=new", "out/report.txt", {out}},
        {"CopiesAgainBesideOtherContents", keepBoth, {{"out/report.txt", "edited"}}, {out}, false,
         "out/report 2.txt=new; out/report.txt=edited", "out/report 2.txt", {out, QStringLiteral("out/report 2.txt")}},
        {"CopiesWhenNothingIsThere", keepBoth, {}, {out}, false, "out/report.txt=new", "out/report.txt", {out}},
        {"NotesWhereItCopiesBeforeCopying", keepBoth, {}, {}, false, "out/report.txt=new", "out/report.txt", {out}},
        {"LeavesACopyNotedInAnotherFolder", keepBoth, {{"out2/report.txt", "new"}}, {QStringLiteral("out2/report.txt")},
         false, "out/report.txt=new; out2/report.txt=new", "out/report.txt", {QStringLiteral("out2/report.txt"), out}},
        {"LeavesACopyAnotherRuleNoted", keepBoth, {{"out/report.txt", "new"}}, {out}, true,
         "out/report 2.txt=new; out/report.txt=new", "out/report 2.txt", {QStringLiteral("out/report 2.txt")}},
        {"ReplacingTakesItsCopyInsteadOfTrashingIt", replace, {{"out/report.txt", "new"}}, {out}, false,
         "out/report.txt=new", "out/report.txt", {out}},
        {"ThrowingDupesAwayTakesItsCopyAndGoesOn", dupes, {{"out/report.txt", "new"}}, {out}, false,
         "out/report.txt=new", "out/report.txt", {out}},
        {"TakesItsCopyBelowTheKeptStructure", structure(1), {{"out/b/report.txt", "new"}},
         {QStringLiteral("out/b/report.txt")}, false, "out/b/report.txt=new", "out/b/report.txt",
         {QStringLiteral("out/b/report.txt")}},
    };
    const QString rule = QStringLiteral("{rule}");
    for (const NotedCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder out2 belongs to the row whose note points outside the destination; left
        // behind, it would appear in the listings that follow.
        for (const char* folder : {"w", "out", "out2"})
            QDir(path(placed(QString::fromLatin1(folder)))).removeRecursively();
        const int trashedBefore = trashed(root_.path());
        const QString file = write(QStringLiteral("w/a/b/report.txt"), "new");
        QDir().mkpath(path(placed(QStringLiteral("out"))));
        for (const auto& [relative, contents] : c.before)
            write(placed(QString::fromUtf8(relative)), contents);
        const FilePtr data = fileData(file, path(QStringLiteral("w")));
        // The file data must have attributes, as the optional is read unchecked. This dictionary
        // takes the earlier notes now and is read again after the run, so it must outlive the
        // notes object made from it.
        Dictionary record = *data->ferloAttributes();
        // Added before the notes object exists, which puts the record in the state an earlier run
        // would have left.
        for (const QString& noted : c.noted)
            ComVantorel_FerloCopyDestinationNotes::addToRecord(record, c.otherRule ? QStringLiteral("{other}") : rule,
                                                               path(placed(noted)));
        const auto notes = std::make_shared<ComVantorel_FerloCopyDestinationNotes>(nullptr, file, QString(), rule, record);
        const std::shared_ptr<Action> action =
            transferInto("copy", ComVantorel_FerloFolder::folderWithPath(path(placed(QStringLiteral("out")))));
        for (const auto& [key, value] : c.options)
            action->options().setValue(key, value);

        // The action finds the notes through the run dictionary. The entry is an object and not a
        // boolean, so trueKeys() does not show it among the flags.
        Dictionary run{{ComVantorel_FerloCopyDestinationNotes::runDictionaryKey, platform::ObjectPtr(notes)}};
        EXPECT_TRUE(action->executeWithObject(data, &run));
        // The flags are the same whether the copy was made now or taken over, so later steps of a
        // rule cannot tell the two apart.
        EXPECT_EQ(trueKeys(run), QString::fromUtf8(copied));
        EXPECT_EQ(everything(), QString::fromUtf8(c.after) + QStringLiteral("; ") + rest);
        EXPECT_EQ(trashed(root_.path()), trashedBefore) << "its own copy is never trashed";
        EXPECT_EQ(data->path(), path(placed(QString::fromUtf8(c.standsFor))));
        QStringList notedAfter;
        // In the row with another rule's note that note is still in the record, so the entries are
        // filtered by signature before they are compared.
        for (const Value& note : record.value(ComVantorel_FerloFileDB::Keys::copyDestinations).toArray())
            if (note.toDictionary().value(ComVantorel_FerloFileDB::Keys::ruleSignature).toString() == rule)
                notedAfter << note.toDictionary().value(ComVantorel_FerloCopyDestinationNotes::pathKey).toString();
        QStringList expectedNotes;
        for (const QString& noted : c.notedAfter)
            expectedNotes << path(placed(noted));
        EXPECT_EQ(notedAfter, expectedNotes);
        // After a copy the file data stands for the copy; this brings it back to the source for
        // whatever comes next.
        data->restorePath();
        EXPECT_EQ(data->path(), file) << "the worker points it back at the source";
    }
}

// On one file system a rename carries all of this along. Across two the item has to be copied and
// its source removed, so tags, comment and times arrive only if they are carried over explicitly.
TEST_P(MoveCopyActionTest, AMovedItemKeepsItsAttributesTimesAndComment)
{
    const QString file = write(QStringLiteral("w/notes.txt"), "text");
    ASSERT_TRUE(platform::FileAnnotations::setComment(file, QStringLiteral("from the scanner"), nullptr));
    ASSERT_TRUE(platform::FileAnnotations::setTags(file, {QStringLiteral("Red"), QStringLiteral("Work")}, nullptr));
    // The first entry is the access time, the second the modification time. Both lie far in the
    // past, so a file freshly written at the destination cannot have them by chance.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    const QString out = path(placed(QStringLiteral("out")));
    QDir().mkpath(out);

    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(out)));
    const FilePtr data = fileData(file, path(QStringLiteral("w")));
    ASSERT_TRUE(move->executeWithObject(data, nullptr));

    const QString target = out + QStringLiteral("/notes.txt");
    EXPECT_EQ(data->path(), target);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(read(target), QByteArray("text"));
    EXPECT_EQ(platform::FileAnnotations::comment(target, nullptr).value_or(QString()), QStringLiteral("from the scanner"));
    EXPECT_EQ(platform::FileAnnotations::tags(target, nullptr).value_or(QStringList()),
              (QStringList{QStringLiteral("Red"), QStringLiteral("Work")}));
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    // Only whole seconds of the modification time are compared; neither the 500 nanoseconds nor
    // the access time is.
    EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
}

INSTANTIATE_TEST_SUITE_P(Places, MoveCopyActionTest,
                         ::testing::Values(Place::sameFileSystem, Place::acrossFileSystems),
                         [](const auto& info) {
                             // Becomes part of the test's name, where GoogleTest allows only
                             // letters, digits and underscores.
                             return info.param == Place::sameFileSystem ? "SameFileSystem" : "AcrossFileSystems";
                         });

// A class of its own without the parameter, so these tests run once, on the temporary root's own
// file system.
class MoveCopyFailuresTest : public ActionFixture {};

// The item moved; only its comment could not follow (a link carries no
// user attributes): the move stands and is reported as one.
TEST_F(MoveCopyFailuresTest, AMoveWhoseCommentCannotBeWrittenStillReportsTheMove)
{
    write(QStringLiteral("w/target.txt"), "t");
    const QString link = path(QStringLiteral("w/shortcut"));
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(link).constData()), 0);
    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(out)));
    const FilePtr data = fileData(link, path(QStringLiteral("w")));
    // Held by the file data, so the move has a comment to bring along that the link at the
    // destination cannot take.
    data->setFinderComment(QStringLiteral("keep me"));

    Dictionary run;
    EXPECT_TRUE(move->executeWithObject(data, &run));
    EXPECT_EQ(trueKeys(run), QString::fromUtf8(moved));
    EXPECT_EQ(data->path(), out + QStringLiteral("/shortcut"));
    // The link's target is relative and stays behind in w, so the moved link leads nowhere.
    // QFileInfo::exists() follows links and would be false here, which is why the link itself is
    // checked.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/shortcut")).isSymLink());
    // The comment that was lost leaves no error behind either, in keeping with the successful
    // result.
    EXPECT_EQ(lastErrorMessage(data), QString());
}

TEST_F(MoveCopyFailuresTest, AnUnreachableDestinationIsRetriedLater)
{
    const QString file = write(QStringLiteral("w/a.txt"), "a");
    const QString gone = path(QStringLiteral("usb/Invoices"));
    QDir().mkpath(gone);
    // The folder object has to be made while the folder exists; afterwards its parent is removed
    // as well, as when a drive is unplugged.
    const auto folder = ComVantorel_FerloFolder::folderWithPath(gone);
    ASSERT_TRUE(folder);
    QDir(path(QStringLiteral("usb"))).removeRecursively();
    for (const char* kind : {"move", "copy"}) {
        const std::shared_ptr<Action> action = transferInto(kind, folder);
        Dictionary run;
        EXPECT_FALSE(action->executeWithObject(fileData(file, path(QStringLiteral("w"))), &run));
        // The path is reported in the run dictionary as a list, whose description puts it in
        // parentheses. Together with the untouched source this is what lets the transfer be tried
        // again.
        EXPECT_EQ(run.value(Action::unavailablePathsKey).description(), QStringLiteral("(%1)").arg(gone));
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// What happens to the destination folder between two moves of one action,
// and where the second item goes: the folder is followed where it went,
// taken anew where another stands in its place, and unavailable where
// nothing reachable is left.
struct DestinationChange {
    const char* name;
    // Called between the two moves with the destination and the root, so a change can also place
    // things beside the destination.
    std::function<void(const QString& out, const QString& root)> change;
    bool moved;
    // For a refused move this is the source's own place, so one check covers both outcomes.
    const char* placed; // where the second item ends, below the root
};

TEST_F(MoveCopyFailuresTest, TheDestinationIsLookedAtAgainForEachMove)
{
    // A lambda without a result, because ASSERT_EQ can only be used where nothing is returned.
    const auto rename = [](const QString& from, const QString& to) {
        ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    };
    // Out of its folder's reach: the alias cannot follow it there.
    const auto moveAway = [&](const QString& out, const QString& root) {
        QDir().mkpath(root + QStringLiteral("/away"));
        rename(out, root + QStringLiteral("/away/out"));
    };
    // The order of preference shows in the rows with a replacement. A folder renamed in place is
    // followed, even when a new one has taken its old name. Once the folder is out of reach the
    // path decides, and a link at that path leads on to elsewhere. A plain file there is no
    // destination, so the item stays in w.
    const QList<DestinationChange> changes{
        {"Untouched", [](const QString&, const QString&) {}, true, "out/second.txt"},
        {"RenamedInPlace", [&](const QString& out, const QString&) { rename(out, out + QStringLiteral("-renamed")); },
         true, "out-renamed/second.txt"},
        {"RenamedWithAnotherFolderInItsPlace",
         [&](const QString& out, const QString&) {
             // The rename must come first, since the name has to be free before the new folder can
             // take it.
             rename(out, out + QStringLiteral("-renamed"));
             QDir().mkpath(out);
         },
         true, "out-renamed/second.txt"},
        {"MovedAwayWithAnotherFolderInItsPlace",
         [&](const QString& out, const QString& root) {
             moveAway(out, root);
             QDir().mkpath(out);
         },
         true, "out/second.txt"},
        {"MovedAwayWithALinkToAnotherFolderInItsPlace",
         [&](const QString& out, const QString& root) {
             moveAway(out, root);
             QDir().mkpath(root + QStringLiteral("/elsewhere"));
             // The target is relative to the link's own folder, the root, and so means the folder
             // made just above.
             ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(out).constData()), 0);
         },
         true, "elsewhere/second.txt"},
        {"MovedAwayWithAFileInItsPlace",
         [&](const QString& out, const QString& root) {
             moveAway(out, root);
             QFile file(out);
             // Opening for writing creates the empty file; it is closed when the lambda ends.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false, "w/second.txt"},
        {"Removed", [](const QString& out, const QString&) { QDir(out).removeRecursively(); }, false,
         "w/second.txt"},
    };
    for (const DestinationChange& c : changes) {
        SCOPED_TRACE(c.name);
        for (const char* place : {"w", "out", "out-renamed", "away", "elsewhere"}) {
            const QString folder = path(QString::fromLatin1(place));
            // The case before may have left a link or a file at out. A link has to be removed as a
            // link: removeRecursively() would empty the folder behind it and leave the link
            // standing.
            if (QFileInfo(folder).isSymLink() || QFileInfo(folder).isFile())
                QFile::remove(folder);
            QDir(folder).removeRecursively();
        }
        const QString out = path(QStringLiteral("out"));
        QDir().mkpath(out);
        // One action does both moves. With a new one for the second item, nothing kept from the
        // first move could mislead it and the test would show nothing.
        auto move = std::make_shared<ComVantorel_FerloMoveAction>();
        move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(out)));
        const FilePtr first = fileData(write(QStringLiteral("w/first.txt"), "1"), path(QStringLiteral("w")));
        ASSERT_TRUE(move->executeWithObject(first, nullptr));
        // Confirms that the destination was in use before it is changed.
        ASSERT_EQ(first->path(), out + QStringLiteral("/first.txt"));

        c.change(out, root_.path());
        const FilePtr second = fileData(write(QStringLiteral("w/second.txt"), "2"), path(QStringLiteral("w")));
        Dictionary run;
        EXPECT_EQ(move->executeWithObject(second, &run), c.moved);
        EXPECT_EQ(read(path(QString::fromUtf8(c.placed))), QByteArray("2"));
        // Unavailable paths are reported exactly when the item did not move.
        EXPECT_EQ(run.value(Action::unavailablePathsKey).isNull(), c.moved);
    }
}

TEST_F(MoveCopyFailuresTest, TrashingANameTheTrashHoldsAlreadyKeepsBoth)
{
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::trashFolder()));
    // The same action and the same name twice; the first item has left w, so it can be written
    // again.
    for (const char* contents : {"first", "second"}) {
        const FilePtr data = fileData(write(QStringLiteral("w/memo.txt"), contents), path(QStringLiteral("w")));
        Dictionary run;
        EXPECT_TRUE(move->executeWithObject(data, &run));
        // The stop flag would mean that the item was skipped or thrown away as a duplicate.
        EXPECT_TRUE(run.value(Action::stopKey).isNull()) << "never a duplicate in the Trash";
    }
    EXPECT_EQ(trashed(root_.path()), 2);
    // The Trash for items below the root is the one in the fixture's own home folder, laid out in
    // the usual way with a files folder.
    const QString files = path(QStringLiteral("home/.local/share/Trash/files"));
    EXPECT_EQ(read(files + QStringLiteral("/memo.txt")), QByteArray("first"));
    EXPECT_EQ(read(files + QStringLiteral("/memo 2.txt")), QByteArray("second"));
}

// A copy into the Trash is a trashing of the copy: trash clients list it
// under the item's own path, and it can be restored there once the item is gone.
TEST_F(MoveCopyFailuresTest, CopiesIntoTheTrashCarryInfoFilesThatTrashClientsRead)
{
    auto copy = std::make_shared<ComVantorel_FerloCopyAction>();
    copy->setParameter(platform::Value(ComVantorel_FerloFolder::trashFolder()));
    const QString file = write(QStringLiteral("w/memo.txt"), "memo");
    write(QStringLiteral("w/album/page.txt"), "page");
    // The first name comes twice so that a copy meets its equal in the Trash, and the folder shows
    // that whole trees are copied too.
    for (const char* name : {"memo.txt", "memo.txt", "album"}) {
        Dictionary run;
        EXPECT_TRUE(copy->executeWithObject(fileData(path(QStringLiteral("w/")) + QLatin1String(name), path(QStringLiteral("w"))), &run));
        EXPECT_TRUE(run.value(Action::stopKey).isNull()) << "never a duplicate in the Trash";
    }
    EXPECT_EQ(trashed(root_.path()), 3);
    // Copying leaves all sources in place, even though three items have arrived in the Trash.
    EXPECT_EQ(listing(path(QStringLiteral("w"))), QStringLiteral("album/page.txt=page; memo.txt=memo"));

    const platform::Trash trash(path(QStringLiteral("home/.local/share/Trash")));
    const QString files = trash.homeTrashPath() + QStringLiteral("/files/");
    EXPECT_EQ(read(files + QStringLiteral("album/page.txt")), QByteArray("page"));
    for (const QString& name : {QStringLiteral("memo.txt"), QStringLiteral("memo 2.txt")}) {
        EXPECT_EQ(read(files + name), QByteArray("memo"));
        // Both copies name the same original path, although the second is stored as memo 2.txt;
        // the stored name and the recorded path are independent.
        EXPECT_EQ(trash.originalPath(files + name, nullptr), file);
    }

    // An additional check that runs only where trashList() gives a result. Lines for other paths
    // are left out, and memo.txt is expected twice because it was copied twice.
    if (const std::optional<QStringList> lines = ferlotest::trashList()) {
        QStringList listed;
        for (const QString& line : *lines)
            if (line.contains(path(QStringLiteral("w/"))))
                listed << ferlotest::trashListedPath(line);
        listed.sort();
        EXPECT_EQ(listed, (QStringList{path(QStringLiteral("w/album")), file, file}));
    }

    // The original's place must be free, as the restore puts the copy back at exactly that path.
    ASSERT_TRUE(QFile::remove(file));
    platform::Error error;
    EXPECT_EQ(trash.restore(files + QStringLiteral("memo 2.txt"), &error), file) << qPrintable(error.toString());
    EXPECT_EQ(read(file), QByteArray("memo"));
    // A restore takes the item out of the Trash, so of three copies two are left.
    EXPECT_EQ(trashed(root_.path()), 2);
}

TEST_F(MoveCopyFailuresTest, TheKindsAreRegisteredUnderTheirNamesAndOlderClassNames)
{
    ASSERT_TRUE(Action::actionClassWithName(QStringLiteral("move")));
    EXPECT_EQ(Action::actionClassWithName(QStringLiteral("move"))->className, QStringLiteral("ComVantorel_FerloMoveAction"));
    EXPECT_EQ(Action::actionClassWithName(QStringLiteral("copy"))->make()->className(),
              QStringLiteral("ComVantorel_FerloCopyAction"));
    // An older class name leads to the present class, so data that still uses it can be read.
    EXPECT_EQ(platform::ClassRegistry::resolve(QStringLiteral("FerloMoveAction")), QStringLiteral("ComVantorel_FerloMoveAction"));
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::trashFolder()));
    EXPECT_TRUE(move->usesFolder(*ComVantorel_FerloFolder::trashFolder()));
    // After a move the item is no longer at its source, so nothing can continue there; a copy
    // leaves it in place and does not preclude going on.
    EXPECT_TRUE(move->precludesContinuation());
    EXPECT_FALSE(std::make_shared<ComVantorel_FerloCopyAction>()->precludesContinuation());
}
