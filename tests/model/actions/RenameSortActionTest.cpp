/*
 * Runs the rename, sort into subfolder, alias and recurse actions on real files in a temporary
 * tree and compares the tree afterwards. A test writes files, wraps one in a data object together
 * with its base folder, and executes an action whose pattern mixes literal text and tokens.
 * Results come back by several ways: the return value, the run dictionary, the path and last error
 * of the data object, and the counter stored on the folder. A refused action is therefore checked
 * both for its message and for what it left on disk.
 */
#include "tests/model/actions/ActionFixture.h"

#include "model/actions/CreateAliasAction.h"
#include "model/actions/CreateFolderAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/RenameAction.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "platform/files/ExtendedAttributes.h"

#include <limits>

using namespace actiontest;
using Action = ComVantorel_FerloAction;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

Value token(const char* name)
{
    return Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QString::fromLatin1(name)));
}

Value anything()
{
    return Value(ComVantorel_FerloMatchToken::tokenWithName(ComVantorel_FerloMatchToken::anythingName));
}

// Builds a fresh action for each call, so cases share no action state. The pattern is an array
// whose parts are joined into a name: {"Scan ", token("counter")} gives "Scan 3" when the counter
// stands at 3.
template <typename T>
std::shared_ptr<T> withPattern(const Array& pattern)
{
    auto action = std::make_shared<T>();
    action->setParameter(pattern);
    return action;
}

QString counterOf(const QString& folder)
{
    const auto value =
        platform::ExtendedAttributes::value(folder, ComVantorel_FerloFileData::directoryCounterAttribute(), nullptr);
    return value ? QString::fromUtf8(*value) : QStringLiteral("<none>");
}

class RenameSortActionTest : public ActionFixture {};

} // namespace

TEST_F(RenameSortActionTest, RenamesNeverReplaceAndRefuseNamesThatCannotBe)
{
    struct Case {
        const char* name;
        Array pattern;
        bool result;
        const char* after; // listing() of "in"
        const char* error;
    };
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    const QString longName(300, QLatin1Char('x'));
    // One leading dot is dropped before the name is judged, and the error text ends with a full
    // stop. So "..." becomes "..", and the message "to ..." is that name plus the full stop; with
    // an empty name only the full stop remains.
    const QList<Case> cases{
        {"SameNameDoesNothing", {"Report.txt"}, true, "Report.txt=mine; report.txt=theirs", ""},
        {"ANameTakenByAnItemDifferingInCaseIsAnotherItem", {"report.txt"}, true,
         "report 2.txt=mine; report.txt=theirs", ""},
        {"SlashesBecomeColonsAndALeadingDotGoes", {".hidden/name"}, true,
         "hidden:name=mine; report.txt=theirs", ""},
        {"NamesAreComposed", {QStringLiteral("Cafe\u0301.txt")}, true,
         "Caf\u00e9.txt=mine; report.txt=theirs", ""},
        {"AnEmptyNameIsRefused", {""}, false, "Report.txt=mine; report.txt=theirs",
         "Could not rename Report.txt to ."},
        {"DotDotIsRefused", {"..."}, false, "Report.txt=mine; report.txt=theirs", "Could not rename Report.txt to ..."},
        {"AnOverlongNameIsRefused", {longName}, false, "Report.txt=mine; report.txt=theirs",
         "Could not rename Report.txt to ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names must exist side by side at the start of a case, so the folder is rebuilt each
        // time. This needs a file system that tells upper and lower case apart.
        QDir(path(QStringLiteral("in"))).removeRecursively();
        const QString file = write(QStringLiteral("in/Report.txt"), "mine");
        write(QStringLiteral("in/report.txt"), "theirs");
        const FilePtr data = fileData(file, path(QStringLiteral("in")));
        Dictionary run;
        EXPECT_EQ(withPattern<ComVantorel_FerloRenameAction>(c.pattern)->executeWithObject(data, &run), c.result);
        EXPECT_EQ(listing(path(QStringLiteral("in"))), QString::fromUtf8(c.after).normalized(QString::NormalizationForm_C));
        QString error = QString::fromUtf8(c.error);
        // The table holds plain C strings, and this message contains a name built at run time, so
        // the table's text is replaced here.
        if (QByteArray(c.name) == "AnOverlongNameIsRefused")
            error = QStringLiteral("Could not rename Report.txt to %1.").arg(longName);
        EXPECT_EQ(lastErrorMessage(data), error);
        // Holds for renamed and refused cases alike: the data object must point at an item that
        // exists, under the new name or the old one.
        EXPECT_TRUE(QFileInfo::exists(data->path()));
    }
}

TEST_F(RenameSortActionTest, ACounterSkipsTakenNumbersAndIsStoredAfterTheRename)
{
    write(QStringLiteral("in/Scan 1"), "1");
    write(QStringLiteral("in/Scan 2"), "2");
    const FilePtr data = fileData(write(QStringLiteral("in/paper.pdf"), "3"), path(QStringLiteral("in")));
    Dictionary run;
    ASSERT_TRUE(withPattern<ComVantorel_FerloRenameAction>({"Scan ", token("counter")})->executeWithObject(data, &run));
    // 1 and 2 are taken, so the first free number is 3. The pattern has no extension part, so
    // ".pdf" is not carried over.
    EXPECT_EQ(listing(path(QStringLiteral("in"))), QStringLiteral("Scan 1=1; Scan 2=2; Scan 3=3"));
    // The attribute holds the last number used, not the next one to use.
    EXPECT_EQ(counterOf(path(QStringLiteral("in"))), QStringLiteral("3"));
    EXPECT_TRUE(run.value(Action::trackOutputFileKey).toBool());
    EXPECT_TRUE(run.value(Action::fileChangedKey).toBool());
}

TEST_F(RenameSortActionTest, ACounterWithNoNumberLeftRefusesTheActionAndTouchesNothing)
{
    // Names show counters as signed 64-bit numbers: the largest one is the last.
    const QString largest = QString::number(std::numeric_limits<qint64>::max());
    const QString belowLargest = QString::number(std::numeric_limits<qint64>::max() - 1);
    // With 9223372036854775807 stored, no signed number follows. The unsigned maximum and the
    // 23-digit text lie beyond that range already. In the last case the stored value ends in 806,
    // so 807 is still left, but "Scan 9223372036854775807" exists and skipping it runs out of
    // numbers.
    const struct {
        const char* what;
        QString stored;
        bool sort; // sort into a subfolder, else rename
        QString taken; // a name already in the folder
    } cases[] = {
        {"rename at the largest number", largest, false, QString()},
        {"sort at the largest number", largest, true, QString()},
        {"rename at the largest unsigned number", QString::number(std::numeric_limits<quint64>::max()), false, QString()},
        {"rename beyond every number", QStringLiteral("99999999999999999999999"), false, QString()},
        {"rename whose last number is taken", belowLargest, false, QStringLiteral("Scan ") + largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each label gives its own folder, such as "full-sort-at-the-largest-number", so a counter
        // stored for one case cannot reach another.
        const QString folder = path(QStringLiteral("full-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The counter lives in an extended attribute, so the test needs a file system that
        // supports them. The case stops here if it cannot be stored.
        ASSERT_TRUE(platform::ExtendedAttributes::setValue(folder, ComVantorel_FerloFileData::directoryCounterAttribute(),
                                                           c.stored.toUtf8(), nullptr));
        if (!c.taken.isEmpty())
            write(QFileInfo(folder).fileName() + QLatin1Char('/') + c.taken, "taken");
        const FilePtr data = fileData(write(QFileInfo(folder).fileName() + QStringLiteral("/paper.pdf"), "p"), folder);
        // Taken after the setup is complete, so any difference later comes from the action.
        const QString before = listing(folder);
        const Array pattern{"Scan ", token("counter")};
        const bool done = c.sort ? withPattern<ComVantorel_FerloCreateFolderAction>(pattern)->executeWithObject(data, nullptr)
                                 : withPattern<ComVantorel_FerloRenameAction>(pattern)->executeWithObject(data, nullptr);
        EXPECT_FALSE(done);
        EXPECT_EQ(listing(folder), before);
        // Compared as text: even a value that fits no 64-bit number must stay as it was, neither
        // reset nor cut to the limit.
        EXPECT_EQ(counterOf(folder), c.stored);
        // Must be an ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(data->lastError());
        EXPECT_EQ(data->lastError()->code, EOVERFLOW) << data->lastError()->description.toStdString();
    }
}

TEST_F(RenameSortActionTest, SortingMakesFoldersAndReportsThem)
{
    const QString inbox = path(QStringLiteral("Inbox"));
    const FilePtr data = fileData(write(QStringLiteral("Inbox/report.pdf"), "r"), inbox);
    Dictionary run;
    // The separator token splits the pattern into two folder levels, Invoices and 2024. The file
    // keeps its own name inside the last one.
    ASSERT_TRUE(withPattern<ComVantorel_FerloCreateFolderAction>({"Invoices", token("pathSeparator"), "2024"})
                    ->executeWithObject(data, &run));
    EXPECT_EQ(listing(inbox), QStringLiteral("Invoices/2024/report.pdf=r"));
    // Both levels are new, so both are reported, the outer folder before the inner one.
    EXPECT_EQ(run.value(Action::createdPathsKey).description(),
              QStringLiteral("(%1/Invoices, %1/Invoices/2024)").arg(inbox));
    EXPECT_EQ(data->path(), inbox + QStringLiteral("/Invoices/2024/report.pdf"));
}

TEST_F(RenameSortActionTest, WildcardLevelsPickExistingFoldersAsTheDiskSpellsThem)
{
    const QString inbox = path(QStringLiteral("Inbox"));
    // Made before Client A, yet Client A is expected below, so the choice does not go by the order
    // of creation.
    QDir().mkpath(inbox + QStringLiteral("/Client B"));
    QDir().mkpath(inbox + QStringLiteral("/Client A"));
    QDir().mkpath(inbox + QStringLiteral("/Caf\u00e9"));
    // Fits the pattern "Client " plus anything, but is a file and so no folder to sort into.
    write(QStringLiteral("Inbox/Client notes.txt"), "n");

    FilePtr data = fileData(write(QStringLiteral("Inbox/a.txt"), "a"), inbox);
    ASSERT_TRUE(withPattern<ComVantorel_FerloCreateFolderAction>({"Client ", anything()})->executeWithObject(data, nullptr));
    EXPECT_EQ(data->path(), inbox + QStringLiteral("/Client A/a.txt"));

    // Typed decomposed, found composed: no look-alike folder is made.
    data = fileData(write(QStringLiteral("Inbox/b.txt"), "b"), inbox);
    // The typed level differs from the folder on disk in case and in composition, and the wildcard
    // has nothing left to match. It must still find the folder, and the resulting path takes the
    // spelling from the disk.
    ASSERT_TRUE(withPattern<ComVantorel_FerloCreateFolderAction>({QStringLiteral("cafe\u0301"), anything()})
                    ->executeWithObject(data, nullptr));
    EXPECT_EQ(data->path(), inbox + QStringLiteral("/Caf\u00e9/b.txt"));
    EXPECT_EQ(QDir(inbox).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);

    data = fileData(write(QStringLiteral("Inbox/c.txt"), "c"), inbox);
    Dictionary run;
    // A wildcard level only picks among existing folders. With none that fits, the sort fails,
    // since there is no definite name to create.
    EXPECT_FALSE(withPattern<ComVantorel_FerloCreateFolderAction>({"Vendor ", anything()})->executeWithObject(data, &run));
    EXPECT_EQ(lastErrorMessage(data), QStringLiteral("Could not find a matching destination folder."));
}

TEST_F(RenameSortActionTest, LevelsThatNameNoFolderAreRefused)
{
    struct Case {
        const char* name;
        Array pattern;
        const char* error;
    };
    const QList<Case> cases{
        {"NothingRendered", {""}, "Could not move a.txt. Source and destination are the same."},
        // One leading dot of a level goes: ".." names the folder itself, "..." its parent.
        {"DotDot", {"x", token("pathSeparator"), ".."}, "Failed to create folder .."},
        {"DotDotDot", {"x", token("pathSeparator"), "..."}, "Failed to create folder ..."},
    };
    const QString inbox = path(QStringLiteral("Inbox"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole root is cleared and not just Inbox, because the listing at the end covers the
        // root and would show anything that ended up outside Inbox.
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
        const FilePtr data = fileData(write(QStringLiteral("Inbox/a.txt"), "a"), inbox);
        Dictionary run;
        EXPECT_FALSE(withPattern<ComVantorel_FerloCreateFolderAction>(c.pattern)->executeWithObject(data, &run));
        EXPECT_EQ(lastErrorMessage(data), QString::fromUtf8(c.error));
        EXPECT_EQ(listing(root_.path()), QStringLiteral("Inbox/a.txt=a"));
    }
}

TEST_F(RenameSortActionTest, AnItemSortedIntoAFolderOfItsOwnNameGoesThroughATemporaryFolder)
{
    const QString inbox = path(QStringLiteral("Inbox"));
    // write() returns the path of the file; section() cuts its last part, so the item to sort is
    // the folder Photos itself.
    const FilePtr data = fileData(write(QStringLiteral("Inbox/Photos/one.jpg"), "1").section(QLatin1Char('/'), 0, -2),
                                  inbox);
    // The destination Photos/2024 would lie inside the item being moved, and a folder cannot be
    // moved into itself. The item has to step aside first, so that a new Photos can be made in its
    // place.
    ASSERT_TRUE(withPattern<ComVantorel_FerloCreateFolderAction>({"Photos", token("pathSeparator"), "2024"})
                    ->executeWithObject(data, nullptr));
    EXPECT_EQ(listing(inbox), QStringLiteral("Photos/2024/Photos/one.jpg=1"));
    EXPECT_EQ(data->path(), inbox + QStringLiteral("/Photos/2024/Photos"));
}

// A sort through a temporary folder that fails (here the path grows longer
// than a path may be) takes back the folders it made, and its record.
TEST_F(RenameSortActionTest, AFailedSortThroughATemporaryFolderLeavesNothingBehind)
{
    const QString inbox = path(QStringLiteral("Inbox"));
    const FilePtr data = fileData(write(QStringLiteral("Inbox/Photos/one.jpg"), "1").section(QLatin1Char('/'), 0, -2),
                                  inbox);
    Array pattern{"Photos"};
    // 20 levels of 250 characters plus separators come to over 5000, beyond the 4096 that Linux
    // allows for a path. Each level alone stays under the 255-byte limit for a name, so it is the
    // growing path that fails and not a single name.
    for (int level = 0; level < 20; ++level) {
        pattern.append(token("pathSeparator"));
        pattern.append(QString(250, QLatin1Char(char('a' + level))));
    }
    Dictionary run;
    EXPECT_FALSE(withPattern<ComVantorel_FerloCreateFolderAction>(pattern)->executeWithObject(data, &run));
    EXPECT_EQ(listing(inbox), QStringLiteral("Photos/one.jpg=1"));
    // Hidden entries are included so that a leftover temporary folder or lock with a leading dot
    // would show up too.
    EXPECT_EQ(QDir(inbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Photos")});
    EXPECT_EQ(data->path(), inbox + QStringLiteral("/Photos"));
    // QDir::isEmpty() also holds for a folder that does not exist, so this passes whether the
    // record's folder was emptied or never made.
    EXPECT_TRUE(QDir(path(QStringLiteral("home/.local/state/Ferlo/operations"))).isEmpty());
}

TEST_F(RenameSortActionTest, SortedCountersAreConsecutiveAndAFailedSortUsesNone)
{
    const QString inbox = path(QStringLiteral("Inbox"));
    const Array pattern{"Batch ", token("counter")};
    // The two runs share the folder's counter, so the second one continues from the 1 that the
    // first one stored.
    for (const char* name : {"a", "b"}) {
        const FilePtr data = fileData(write(QStringLiteral("Inbox/") + QString::fromLatin1(name), name), inbox);
        ASSERT_TRUE(withPattern<ComVantorel_FerloCreateFolderAction>(pattern)->executeWithObject(data, nullptr));
    }
    EXPECT_EQ(listing(inbox), QStringLiteral("Batch 1/a=a; Batch 2/b=b"));
    // The next number's folder is a file: the sort fails and the number stays free.
    write(QStringLiteral("Inbox/Batch 3"), "in the way");
    const FilePtr blocked = fileData(write(QStringLiteral("Inbox/c"), "c"), inbox);
    // Unlike a rename, a sort does not skip to the next number when an item that is not a folder
    // has the name: it fails at 3 instead of making Batch 4.
    EXPECT_FALSE(withPattern<ComVantorel_FerloCreateFolderAction>(pattern)->executeWithObject(blocked, nullptr));
    // Still 2, so a later sort tries 3 again and the numbers keep no gap.
    EXPECT_EQ(counterOf(inbox), QStringLiteral("2"));
    // The lock file stays in the folder after the runs, the failed one included, so code that
    // lists the folder must expect it.
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/.ferlolock")));
}

TEST_F(RenameSortActionTest, AliasesAreLinksNamedAfterTheItem)
{
    const QString folder = path(QStringLiteral("in"));
    const QString file = write(QStringLiteral("in/plan.txt"), "p");
    auto alias = std::make_shared<ComVantorel_FerloCreateAliasAction>();
    alias->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(folder)));
    // The second round finds "plan.txt alias" taken and must make "plan.txt alias 2" beside it,
    // leaving the first link alone.
    for (int round = 0; round < 2; ++round) {
        const FilePtr data = fileData(file, folder);
        Dictionary run;
        ASSERT_TRUE(alias->executeWithObject(data, &run));
        EXPECT_FALSE(data->ferloAttributes().has_value()) << "the alias starts with a fresh record";
        // Brings the data object back to the item itself, so that later work would act on plan.txt
        // and not on its alias.
        data->restorePath();
        EXPECT_EQ(data->path(), file);
    }
    EXPECT_EQ(listing(folder),
              QStringLiteral("plan.txt alias 2->%1; plan.txt alias->%1; plan.txt=p").arg(file));
}

TEST_F(RenameSortActionTest, RecurseAsksForTheContentsOfFoldersOnly)
{
    const auto recurse = std::make_shared<ComVantorel_FerloRecurseAction>();
    Dictionary run;
    // The file has to come before the folder: both runs share one dictionary, and a key set by the
    // folder would still be there for the null check.
    EXPECT_FALSE(recurse->executeWithObject(fileData(write(QStringLiteral("in/f"), "f"), path(QStringLiteral("in"))), &run));
    EXPECT_TRUE(run.value(Action::recurseKey).isNull());
    EXPECT_TRUE(recurse->executeWithObject(fileData(path(QStringLiteral("in")), root_.path()), &run));
    EXPECT_TRUE(run.value(Action::recurseKey).toBool());
    EXPECT_TRUE(recurse->alwaysRun());
}
