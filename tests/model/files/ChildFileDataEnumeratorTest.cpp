/*
 * Runs real folder walks over temporary trees and checks what they offer and what they leave
 * behind in the records. A test lays out files below the watched folder, wraps that folder in file
 * data, asks it for an enumerator and pulls items until a null one ends the walk. While it goes,
 * the walk fills nested contents dictionaries and marks the shared execution context dirty;
 * dictionary copies refer to one object, so handles taken before a walk show its changes. Later
 * tests swap files, folders, mounts or the installed lookup under a walk to pin down how it
 * reacts.
 */
#include "tests/model/files/DescendantFixture.h"

#include "model/files/FileDBEntryLookup.h"
#include "model/files/String.h"
#include "model/files/WalkFaultHook.h"
#include "platform/core/FerloException.h"
#include "platform/core/PropertyList.h"
#include "tests/support/ScopedMount.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <optional>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class ChildFileDataEnumeratorTest : public DescendantFixture {
protected:
    // The shared tree as the watched folder, with our own lock files, a copy
    // being built, more hidden items, a bundle-like folder and a link to a
    // folder added.
    void useNestedTree()
    {
        // Has to come first: the link at the end takes its target from tree.folder.
        useSharedTree();
        addFile(QStringLiteral("X.app/Contents/Info.plist"));
        addFile(QStringLiteral(".cache/inner.txt"));
        // This lock file, the next two and the partial copy appear in neither expected list of the
        // order test: they stay out even when hidden items are included, unlike .cache and
        // .hidden.
        addFile(QStringLiteral(".ferlolock"));
        addFile(QStringLiteral(".plain.txt.ferlolock"));
        addFile(QStringLiteral("folder/.ferlolock"));
        addFile(QStringLiteral(".ferlo-partial-k3J9/part.bin"));
        // The new link stands at the second path and points to the first. ASSERT_TRUE needs a void
        // function and returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(QFile::link(tree.folder, at(QStringLiteral("folderlink"))));
    }
};

// Installs a lookup for the test's duration.
class ScopedLookup {
public:
    explicit ScopedLookup(std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> lookup)
    {
        // The lookup is shared by the whole process, so file data made anywhere during the test
        // goes through it.
        ComVantorel_FerloFileDBEntryLookup::setShared(std::move(lookup));
    }
    // Puts back no lookup at all rather than the one found at construction, so two of these must
    // not be nested: the end of the inner one would also end the outer one.
    ~ScopedLookup() { ComVantorel_FerloFileDBEntryLookup::setShared(nullptr); }
};

} // namespace

TEST_F(ChildFileDataEnumeratorTest, WalksTheTreeFolderFirstLeavingOutLocksCopiesAndHiddenItemsWhenAsked)
{
    useNestedTree();
    // Order is by character code, with a folder directly ahead of its contents: "X.app" comes
    // before "a.b.c" because X is 0x58 and a is 0x61. The bundle-like X.app is entered like any
    // folder.
    const QStringList top = {"X.app", "X.app/Contents", "X.app/Contents/Info.plist", "a.b.c", "archive.zip",
                             "document.pdf", "empty.dat", "emptyfolder", "folder"};
    // Kept apart from the other names because "folder/.secret" has to fit between "folder" and
    // "folder/child.txt" when hidden items are included.
    const QStringList inFolder = {"folder/child.txt", "folder/nested", "folder/nested/deep.txt"};
    // "folderlink" has no entries after it although it points to a folder with contents: the walk
    // offers the link and does not follow it.
    const QStringList rest = {"folderlink", "link.txt", "photo.jpg", "plain.txt", "tagged.txt"};
    const QStringList withHidden = QStringList{".cache", ".cache/inner.txt", ".hidden"} + top
        + QStringList{"folder/.secret"} + inFolder + rest;
    // The caller's choice decides, whatever the pass's "Scan Invisibles" says.
    struct Row {
        ComVantorel_FerloHiddenItems hidden;
        bool scanInvisibles;
        QStringList expected;
    } rows[] = {
        {ComVantorel_FerloHiddenItems::leftOut, false, top + inFolder + rest},
        {ComVantorel_FerloHiddenItems::leftOut, true, top + inFolder + rest},
        {ComVantorel_FerloHiddenItems::included, false, withHidden},
        {ComVantorel_FerloHiddenItems::included, true, withHidden},
    };
    // The four rows cross both choices of the caller with both settings of the pass, so a walk
    // that listened to the pass would fail the second and third.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.hidden) << " " << row.scanInvisibles);
        // A new root with empty contents for each row, so records and the deepest level reached do
        // not carry over from the row before.
        FileDataPtr rootData = passRoot({}, row.scanInvisibles);
        auto enumerator = rootData->enumeratorForDescendants(row.hidden);
        ASSERT_TRUE(enumerator);
        QStringList offered;
        while (FileDataPtr item = enumerator->nextObject()) {
            const QString path = relative(item->path());
            offered.append(path);
            // Depth below the watched folder: 0 for its own entries.
            EXPECT_EQ(item->subfolderLevel(), quint64(path.count(QLatin1Char('/')))) << path.toStdString();
            // The enumerator counts from 1 for the watched folder's own entries, one more than the
            // item does: "folder/nested/deep.txt" has two slashes, so the item says 2 and the
            // enumerator 3.
            EXPECT_EQ(enumerator->level(), int(item->subfolderLevel()) + 1);
            // The enumerator keeps the very object it handed out, not a second one made for the
            // same path.
            EXPECT_EQ(enumerator->currentFile(), item);
            EXPECT_FALSE(enumerator->isVolumeRoot());
            // The item shares the pass.
            EXPECT_TRUE(item->executionContext()->isSameObject(*rootData->executionContext()));
        }
        EXPECT_EQ(offered, row.expected);
        // The deepest items, such as "X.app/Contents/Info.plist", lie at level 2, and the walk
        // leaves that maximum in the shared context. It is the same with hidden items, as none of
        // them lies deeper.
        EXPECT_EQ(rootData->executionContext()->value(Keys::maxSubdirLevel).toInteger(), 2);
        // Nothing current after the end, and the end stays the end.
        EXPECT_FALSE(enumerator->currentFile());
        EXPECT_FALSE(enumerator->nextObject());
        // 0 cannot be mistaken for an item's level, since those start at 1.
        EXPECT_EQ(enumerator->level(), 0);
    }
}

TEST_F(ChildFileDataEnumeratorTest, AWalkOffersHiddenItemsUnlessItsCallerLeavesThemOut)
{
    // A hidden folder with a plain file in it: leaving out the folder has to leave out its
    // contents too, though "settings.ini" itself is not hidden.
    addFile(QStringLiteral(".config/settings.ini"));
    addFile(QStringLiteral("visible.txt"));
    const QStringList everything = {".config", ".config/settings.ini", "visible.txt"};
    // File data outside any pass has no "Scan Invisibles" to go by.
    EXPECT_EQ(drain(FileData::fileDataWithPath(root)->enumeratorForDescendants()), everything);
    // The null handler is allowed, and the hidden items come along although this pass has "Scan
    // Invisibles" off: without an argument the default is to include them.
    EXPECT_EQ(drain(passRoot({}, false)->enumeratorForDescendantsWithErrorHandler(nullptr)), everything);
    EXPECT_EQ(drain(passRoot({}, true)->enumeratorForDescendantsWithErrorHandler(
                  nullptr, ComVantorel_FerloHiddenItems::leftOut)),
              QStringList{"visible.txt"});
}

TEST_F(ChildFileDataEnumeratorTest, JoinsEveryItemToItsRecordInNestedContentsTables)
{
    useNestedTree();
    FileDataPtr rootData = passRoot();
    // Taken before the walk on purpose. The handle refers to the dictionary that the walk fills,
    // so the keys checked below turn up in it without fetching it again.
    const Dictionary rootContents = rootData->ferloAttributes()->value(RecordKeys::contents).toDictionary();
    auto enumerator = rootData->enumeratorForDescendants(ComVantorel_FerloHiddenItems::leftOut);
    QHash<QString, FileDataPtr> items;
    // The items are kept past the end of the walk, because their records are compared with the
    // finished tables afterwards.
    while (FileDataPtr item = enumerator->nextObject())
        items.insert(relative(item->path()), item);

    const Dictionary context = *rootData->executionContext();
    // The pass began without these records, so making them counts as a change that has to be
    // saved.
    EXPECT_TRUE(context.value(Keys::isDirty).toBool());
    // Hidden items, lock files and the partial copy have no key here: what the walk does not offer
    // gets no record.
    EXPECT_EQ(rootContents.sortedKeys(),
              (std::vector<QString>{"X.app", "a.b.c", "archive.zip", "document.pdf", "empty.dat", "emptyfolder",
                                    "folder", "folderlink", "link.txt", "photo.jpg", "plain.txt", "tagged.txt"}));
    // Nesting goes record, contents, record: "folder/nested/deep.txt" is found as
    // contents["folder"], its contents["nested"], its contents["deep.txt"].
    const Dictionary folder = entry(rootContents, QStringLiteral("folder"));
    const Dictionary folderContents = folder.value(RecordKeys::contents).toDictionary();
    EXPECT_EQ(folderContents.sortedKeys(), (std::vector<QString>{"child.txt", "nested"}));
    const Dictionary nestedContents =
        entry(folderContents, QStringLiteral("nested")).value(RecordKeys::contents).toDictionary();
    EXPECT_EQ(nestedContents.sortedKeys(), (std::vector<QString>{"deep.txt"}));
    // A link to a folder is an item of its own; nothing is made below it.
    EXPECT_FALSE(entry(rootContents, QStringLiteral("folderlink")).contains(RecordKeys::contents));

    const FileDataPtr deep = items.value(QStringLiteral("folder/nested/deep.txt"));
    ASSERT_TRUE(deep);
    // Identity is asked for, not equality: a value set through the item's attributes must land in
    // the record inside the nested table, which an equal copy would not achieve.
    EXPECT_TRUE(deep->ferloAttributes()->isSameObject(entry(nestedContents, QStringLiteral("deep.txt"))));
    EXPECT_TRUE(deep->parentContentsDB()->isSameObject(nestedContents));
    // The table an item belongs to is that of the folder holding it, so an entry of the watched
    // folder has the root's contents and "deep.txt" has those of "nested".
    EXPECT_TRUE(items.value(QStringLiteral("folder"))->parentContentsDB()->isSameObject(rootContents));
    // A new item's date added is fixed when it is first seen: here the pass's time.
    EXPECT_EQ(deep->ferloAttributes()->value(RecordKeys::dateAdded).toDate(), platform::Date(processTime));
    EXPECT_EQ(folder.value(RecordKeys::dateAdded).toDate(), platform::Date(processTime));
}

TEST_F(ChildFileDataEnumeratorTest, ReusesKnownRecordsAndReadsTheDateAddedOfNewItemsOnly)
{
    addFile(QStringLiteral("known.txt"));
    addFile(QStringLiteral("fresh/new.txt"));
    // This record has no date added, so the test can tell whether the walk completes a known
    // record or leaves it as it found it.
    const Dictionary known{{QStringLiteral("Rule Signature"), Array{Value("sig")}}};
    // Both passes get this same dictionary. The first writes the records for "fresh" and
    // "fresh/new.txt" into it, and the second then finds them there.
    const Dictionary contents{{QStringLiteral("known.txt"), known}};

    FileDataPtr first = passRoot(contents);
    EXPECT_EQ(drain(first->enumeratorForDescendants()), (QStringList{"fresh", "fresh/new.txt", "known.txt"}));
    // Dirty on account of the two new items below and including "fresh"; the known one contributes
    // nothing, as the next checks show.
    EXPECT_TRUE(first->executionContext()->value(Keys::isDirty).toBool());
    EXPECT_TRUE(entry(contents, QStringLiteral("known.txt")).isSameObject(known));
    EXPECT_FALSE(known.contains(RecordKeys::dateAdded));
    EXPECT_TRUE(entry(contents, QStringLiteral("fresh")).contains(RecordKeys::dateAdded));

    // The next pass finds every record: nothing changes, nothing is dirty.
    FileDataPtr second = passRoot(contents);
    auto enumerator = second->enumeratorForDescendants();
    while (FileDataPtr item = enumerator->nextObject()) {
        if (item->name()->stringValue() == QLatin1String("known.txt")) {
            EXPECT_TRUE(item->ferloAttributes()->isSameObject(known));
        }
    }
    // Checked after the loop has reached the end, so that every lookup of the walk has had its
    // chance to mark the pass.
    EXPECT_FALSE(second->executionContext()->value(Keys::isDirty).toBool());
}

TEST_F(ChildFileDataEnumeratorTest, SkippingDescendantsLeavesAFolderUnentered)
{
    addFile(QStringLiteral("a/inner.txt"));
    addFile(QStringLiteral("b/inner.txt"));
    addFile(QStringLiteral("c.txt"));
    FileDataPtr rootData = passRoot();
    // Set beyond anything this tree reaches, to show that the walk raises the stored maximum and
    // does not overwrite it.
    rootData->executionContext()->setValue(Keys::maxSubdirLevel, 5);
    auto enumerator = rootData->enumeratorForDescendants();
    QStringList offered;
    while (FileDataPtr item = enumerator->nextObject()) {
        offered.append(relative(item->path()));
        // Skipping applies to the item offered last, so it has to be called before the next
        // nextObject(), which would already step into the folder. Both spellings have the same
        // effect.
        if (offered.last() == QLatin1String("a"))
            enumerator->skipDescendants();
        if (offered.last() == QLatin1String("b"))
            enumerator->skipDescendents();
    }
    // Neither inner.txt is offered, and the walk goes on with the folder's next sibling after each
    // skip.
    EXPECT_EQ(offered, (QStringList{"a", "b", "c.txt"}));
    // A deeper level reached before is kept.
    EXPECT_EQ(rootData->executionContext()->value(Keys::maxSubdirLevel).toInteger(), 5);
}

TEST_F(ChildFileDataEnumeratorTest, AVolumeMountedInsideIsEnteredAndItsItemsJoinTheRecords)
{
    // The mount point has to exist, and be part of the watched tree, before the volume is mounted
    // on it.
    makeFolder(QStringLiteral("volume"));
    addFile(QStringLiteral("z.txt"));
    const ferlotest::ScopedMount volume = ferlotest::ScopedMount::tmpfs(at(QStringLiteral("volume")));
    // Mounting needs rights that a test run may not have, so a refusal skips the test instead of
    // failing it.
    if (!volume.isMounted())
        GTEST_SKIP() << volume.why().toStdString();
    // Added after the mount, so these files lie on the mounted volume. Added earlier, they would
    // be covered by it and the walk could not see them.
    addFile(QStringLiteral("volume/inside.txt"));
    addFile(QStringLiteral("volume/deeper/deep.txt"));

    FileDataPtr rootData = passRoot();
    auto enumerator = rootData->enumeratorForDescendants();
    QStringList offered;
    QStringList volumeRoots;
    while (FileDataPtr item = enumerator->nextObject()) {
        offered.append(relative(item->path()));
        // True for the mount point alone: "volume/deeper" and the files lie on the same volume but
        // are not its root.
        if (enumerator->isVolumeRoot())
            volumeRoots.append(offered.last());
    }
    EXPECT_EQ(offered, (QStringList{"volume", "volume/deeper", "volume/deeper/deep.txt", "volume/inside.txt",
                                    "z.txt"}));
    EXPECT_EQ(volumeRoots, QStringList{"volume"});
    const Dictionary volumeContents = entry(rootData->ferloAttributes()->value(RecordKeys::contents).toDictionary(),
                                            QStringLiteral("volume"))
                                          .value(RecordKeys::contents)
                                          .toDictionary();
    // The volume's items are kept in the record of the folder it is mounted on, just as those of
    // an ordinary folder would be.
    EXPECT_EQ(volumeContents.sortedKeys(), (std::vector<QString>{"deeper", "inside.txt"}));
}

TEST_F(ChildFileDataEnumeratorTest, BindMountsOfTheRootOrAFolderAboveItAreOfferedButNeverWalkedRound)
{
    addFile(QStringLiteral("a.txt"));
    makeFolder(QStringLiteral("sub"));
    // The watched folder again below itself, and the folder that holds it.
    const ferlotest::ScopedMount itself = ferlotest::ScopedMount::bind(root, at(QStringLiteral("sub/again")));
    if (!itself.isMounted())
        GTEST_SKIP() << itself.why().toStdString();
    // The mounted folder holds the watched one, so going in would reach the watched folder again
    // one level further down. As the first mount succeeded, a failure here is a real one and no
    // reason to skip.
    const ferlotest::ScopedMount above = ferlotest::ScopedMount::bind(work, at(QStringLiteral("up")));
    ASSERT_TRUE(above.isMounted()) << above.why().toStdString();
    // A bind mount of a folder beside the path is walked like any folder.
    addFile(QStringLiteral("sub/side/s.txt"));
    // This folder is neither the watched one nor above it, so entering it cannot run in a circle.
    // It is walked in both places, and s.txt is offered twice under different paths.
    const ferlotest::ScopedMount beside =
        ferlotest::ScopedMount::bind(at(QStringLiteral("sub/side")), at(QStringLiteral("sideways")));
    ASSERT_TRUE(beside.isMounted()) << beside.why().toStdString();

    // The capture has to be in place before the walk, since the messages are written while it
    // runs.
    LogCapture log;
    // "sub/again" and "up" are listed without anything below them: a loop costs the walk the
    // contents of the item, not the item itself.
    EXPECT_EQ(drain(passRoot()->enumeratorForDescendants()),
              (QStringList{"a.txt", "sideways", "sideways/s.txt", "sub", "sub/again", "sub/side", "sub/side/s.txt",
                           "up"}));
    const QString text = log.text();
    for (const QString& loop : {at(QStringLiteral("sub/again")), at(QStringLiteral("up"))})
        EXPECT_TRUE(text.contains(loop + QStringLiteral(" loops back to already traversed filesystem. Not descending.")))
            << text.toStdString();
}

TEST_F(ChildFileDataEnumeratorTest, AnUnreadableFolderGoesToTheHandlerWhichDecidesWhetherTheWalkGoesOn)
{
    addFile(QStringLiteral("a/x.txt"));
    addFile(QStringLiteral("b/y.txt"));
    addFile(QStringLiteral("c/z.txt"));
    const QString unreadable = at(QStringLiteral("b"));
    // Mode 0 takes away reading and entering. The mode is set back at the end of the test so that
    // the folder can be cleared away.
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);
    // Permissions do not stop root: then the failure is injected.
    ComVantorel_FerloWalkFaultHook hook([&](const QString& folder) { return folder == unreadable ? EACCES : 0; });

    // "b" is in both lists because a folder is offered before it is opened; the fault comes up
    // when the walk tries to go in. Answering true continues with "c", answering false ends the
    // walk there.
    struct Row {
        bool goOn;
        QStringList expected;
    } rows[] = {
        {true, {"a", "a/x.txt", "b", "c", "c/z.txt"}},
        {false, {"a", "a/x.txt", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.goOn);
        // Declared ahead of the enumerator because the handler refers to them for as long as the
        // enumerator can call it.
        QStringList reported;
        long long code = 0;
        auto enumerator = passRoot()->enumeratorForDescendantsWithErrorHandler(
            [&](const QString& path, const platform::Error& error) {
                reported.append(path);
                code = error.code;
                return row.goOn;
            });
        EXPECT_EQ(drain(enumerator), row.expected);
        // One report per fault, with the path of the folder itself and not of something in it.
        EXPECT_EQ(reported, QStringList{unreadable});
        EXPECT_EQ(code, EACCES);
    }
    ::chmod(QFile::encodeName(unreadable).constData(), 0755);
}

TEST_F(ChildFileDataEnumeratorTest, NoEnumeratorForARootThatCannotBeRead)
{
    addFile(QStringLiteral("plain.txt"));
    // Two ways to fail: nothing stands at the first path, and at the second stands a file, which
    // cannot be listed.
    for (const QString& rootPath : {at(QStringLiteral("missing")), at(QStringLiteral("plain.txt"))}) {
        SCOPED_TRACE(rootPath.toStdString());
        QStringList reported;
        auto enumerator = passRoot({}, false, rootPath)->enumeratorForDescendantsWithErrorHandler(
            [&](const QString& path, const platform::Error&) {
                reported.append(path);
                // The answer to go on changes nothing here: without a readable root there is no
                // next item to go on to.
                return true;
            });
        EXPECT_FALSE(enumerator);
        EXPECT_EQ(reported, QStringList{rootPath});
    }
}

TEST_F(ChildFileDataEnumeratorTest, NamesThatAreNotUtf8AreLeftAloneWithAWarning)
{
    addFile(QStringLiteral("ok.txt"));
    // The names are put together as bytes and given to the system calls directly, since a QString
    // cannot carry bytes that are not valid UTF-8 through to the file system.
    const QByteArray folder = QFile::encodeName(root);
    // In UTF-8 the byte E9 opens a sequence of three, and the dot after it is no continuation
    // byte, so the name cannot be decoded.
    const QByteArray badFile = folder + "/caf\xe9.txt";
    // The byte FF does not occur in UTF-8 at all.
    const QByteArray badFolder = folder + "/d\xff";
    const int fd = ::open(badFile.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::mkdir(badFolder.constData(), 0755), 0);
    // Something inside the badly named folder, to show below that the walk neither goes into it
    // nor clears it out.
    ASSERT_EQ(::mkdir((badFolder + "/inner").constData(), 0755), 0);

    LogCapture log;
    FileDataPtr rootData = passRoot();
    EXPECT_EQ(drain(rootData->enumeratorForDescendants()), QStringList{"ok.txt"});
    // Never renamed, never removed, no record.
    struct stat info {};
    EXPECT_EQ(::lstat(badFile.constData(), &info), 0);
    EXPECT_EQ(::lstat((badFolder + "/inner").constData(), &info), 0);
    EXPECT_EQ(rootData->ferloAttributes()->value(RecordKeys::contents).toDictionary().sortedKeys(),
              std::vector<QString>{"ok.txt"});
    // The log shows the exact bytes, percent-encoded.
    EXPECT_TRUE(log.text().contains(QStringLiteral("Leaving %1/caf%E9.txt alone").arg(root)))
        << log.text().toStdString();
    // arg() fills in %1 and leaves %FF as it stands, because a place marker needs a digit after
    // the percent sign.
    EXPECT_TRUE(log.text().contains(QStringLiteral("Leaving %1/d%FF alone").arg(root)));
    // The temporary folder cannot remove what a path string cannot name.
    ::unlink(badFile.constData());
    ::rmdir((badFolder + "/inner").constData());
    ::rmdir(badFolder.constData());
}

TEST_F(ChildFileDataEnumeratorTest, ASavedSearchOffersItsResultsKeyedByFullPath)
{
    // Outside the watched tree, so the results can come from the search's scope alone and not from
    // a walk of the place where the search file lies.
    const QString scope = work + QStringLiteral("/elsewhere");
    ASSERT_TRUE(writeFile(scope + QStringLiteral("/p.txt"), "p"));
    ASSERT_TRUE(writeFile(scope + QStringLiteral("/q/r.txt"), "r"));
    const QString searchPath = work + QStringLiteral("/Recent.savedSearch");
    platform::Error error;
    // The search file is a property list with one scope and an empty query. As the results below
    // show, that yields everything under the scope, folders included, but not the scope itself.
    const QByteArray bytes = platform::PropertyList::write(
        Dictionary{{QStringLiteral("scopes"), Array{Value(scope)}}, {QStringLiteral("query"), Dictionary()}},
        platform::PropertyListFormat::Xml, &error);
    ASSERT_TRUE(writeFile(searchPath, bytes)) << error.toString().toStdString();

    // The saved search is the watched folder.
    FileDataPtr search = passRoot({}, false, searchPath);
    auto enumerator = search->enumeratorForDescendants();
    ASSERT_TRUE(enumerator);
    // Fetched before the first item is pulled. The records that the walk makes are then seen
    // through this handle.
    const Dictionary contents = search->ferloAttributes()->value(RecordKeys::contents).toDictionary();
    QStringList offered;
    while (FileDataPtr item = enumerator->nextObject()) {
        offered.append(item->path());
        // The results form a flat list, so "q/r.txt" is at the same level as "p.txt", however deep
        // it lies on disk.
        EXPECT_EQ(item->subfolderLevel(), 0u);
        EXPECT_EQ(enumerator->level(), 1);
        // The key is the whole path: results can come from different folders, where bare names
        // could clash.
        EXPECT_TRUE(item->ferloAttributes()->isSameObject(entry(contents, item->path())));
        EXPECT_TRUE(item->parentContentsDB()->isSameObject(contents));
        enumerator->skipDescendants(); // nothing to skip in a list of results
    }
    const QStringList results = {scope + QStringLiteral("/p.txt"), scope + QStringLiteral("/q"),
                                 scope + QStringLiteral("/q/r.txt")};
    // "q/r.txt" is still offered after the skip at "q", because it is a result in its own right
    // and not a descendant found by entering "q".
    EXPECT_EQ(offered, results);
    std::vector<QString> keys(results.begin(), results.end());
    EXPECT_EQ(contents.sortedKeys(), keys);
    EXPECT_FALSE(enumerator->fileAttributes());

    // A malformed saved search gives no enumerator.
    ASSERT_TRUE(writeFile(searchPath, "not a list"));
    // The same path now holds bytes that are not a property list with scopes, so there is nothing
    // to search for and the null result tells the caller so.
    EXPECT_FALSE(passRoot({}, false, searchPath)->enumeratorForDescendants());
}

namespace {

// Remembers what it was asked and answers the plain lookup's records, except
// that it reports a change for names that begin with "moved".
class RecordingLookup final : public ComVantorel_FerloFileDBEntryLookup {
public:
    struct Call {
        QString directory;
        QString name;
        // An address for comparing identity, which is never followed.
        const void* map;
        std::optional<quint64> statInode; // of the statx handed over, if any
        std::optional<quint64> folderInode; // of the folder descriptor handed over, if any
    };
    // Mutable because the lookup is installed as a pointer to const and its method is const, yet
    // each call has to be noted.
    mutable QList<Call> calls;

    Dictionary fileDBEntryForName(Dictionary contents, const std::optional<Dictionary>& fileMap,
                                  const QString& directory, const QString& name, bool* changed,
                                  const struct statx* itemStat, int directoryFd,
                                  ComVantorel_FerloRecordChanges*) const override
    {
        struct stat folder {};
        // The inode is read during the call, as the descriptor belongs to the caller and its
        // number may mean nothing, or another folder, later. A negative descriptor stands for none
        // and is not passed to fstat.
        const bool hasFolder = directoryFd >= 0 && ::fstat(directoryFd, &folder) == 0;
        calls.append({directory, name, fileMap ? fileMap->identity() : nullptr,
                      itemStat ? std::optional<quint64>(itemStat->stx_ino) : std::nullopt,
                      hasFolder ? std::optional<quint64>(folder.st_ino) : std::nullopt});
        // The dictionary comes by value but still refers to the caller's object, so the record
        // added here appears in the caller's table.
        if (!contents.contains(name)) {
            contents.setValue(name, Dictionary());
            *changed = true;
        }
        // The flag is raised and never lowered, so a change noted by the caller before this call
        // is not lost.
        if (name.startsWith(QLatin1String("moved")))
            *changed = true;
        return contents.value(name).toDictionary();
    }
};

} // namespace

TEST_F(ChildFileDataEnumeratorTest, DescendantLookupGoesThroughTheInstalledEntryLookup)
{
    addFile(QStringLiteral("sub/moved.txt"));
    auto lookup = std::make_shared<RecordingLookup>();
    ScopedLookup installed(lookup);
    // Records for both steps of the path exist beforehand. No entry has to be made, and the
    // "moved" name is left as the sole cause of a change.
    const Dictionary sub{{RecordKeys::contents, Dictionary{{QStringLiteral("moved.txt"), Dictionary()}}}};
    FileDataPtr rootData = passRoot(Dictionary{{QStringLiteral("sub"), sub}});
    // A handle on the live context: isDirty, read after the lookup, shows what the lookup did.
    const Dictionary context = *rootData->executionContext();

    FileDataPtr item = rootData->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(QStringLiteral("sub/moved.txt"))));
    // One call for each step of the path, from the top: first "sub" in the watched folder, then
    // "moved.txt" in "sub".
    ASSERT_EQ(lookup->calls.size(), 2);
    EXPECT_EQ(lookup->calls[0].directory, root);
    EXPECT_EQ(lookup->calls[0].name, QStringLiteral("sub"));
    EXPECT_EQ(lookup->calls[1].directory, at(QStringLiteral("sub")));
    EXPECT_EQ(lookup->calls[1].name, QStringLiteral("moved.txt"));
    // Same address means the lookup was given the pass's own map and not a copy of it.
    EXPECT_EQ(lookup->calls[1].map, context.value(Keys::mapDict).toDictionary().identity());
    // The lookup's change marks the pass dirty, though every entry existed:
    // no date added is read for a known item.
    EXPECT_TRUE(context.value(Keys::isDirty).toBool());
    EXPECT_FALSE(item->ferloAttributes()->contains(RecordKeys::dateAdded));
    EXPECT_EQ(item->subfolderLevel(), 1u);
}

TEST_F(ChildFileDataEnumeratorTest, TheWalksReadOfAnItemServesItsLookupAndAttributes)
{
    addFile(QStringLiteral("sub/item.txt"));
    auto lookup = std::make_shared<RecordingLookup>();
    ScopedLookup installed(lookup);
    FileDataPtr rootData = passRoot({});
    const auto enumerator = rootData->enumeratorForDescendants();
    struct stat plain {};
    ASSERT_EQ(::lstat(QFile::encodeName(at(QStringLiteral("sub/item.txt"))).constData(), &plain), 0);
    FileDataPtr item;
    // Runs to the end and keeps the one item, so its attributes are asked for after the walk has
    // moved on from it.
    while (FileDataPtr next = enumerator->nextObject())
        if (next->path() == at(QStringLiteral("sub/item.txt")))
            item = next;
    ASSERT_TRUE(item);
    struct stat sub {};
    ASSERT_EQ(::lstat(QFile::encodeName(at(QStringLiteral("sub"))).constData(), &sub), 0);
    // Each item is looked up once, with the walk's statx and its descriptor
    // of the folder holding it: the folder when the walk offers it, and its
    // item then in the folder's record, without the folder being looked up
    // (and read by path) again.
    struct stat top {};
    ASSERT_EQ(::lstat(QFile::encodeName(root).constData(), &top), 0);
    // Two items offered, two calls. Looking up the path from the top for each item would make
    // three: "sub", then "sub" again and "item.txt".
    ASSERT_EQ(lookup->calls.size(), 2);
    const RecordingLookup::Call& folderStep = lookup->calls.front();
    EXPECT_EQ(folderStep.name, QStringLiteral("sub"));
    EXPECT_EQ(folderStep.statInode, std::optional<quint64>(sub.st_ino));
    // The descriptor is that of the folder holding the item, so for "sub" it is the watched
    // folder, and for "item.txt" it is "sub".
    EXPECT_EQ(folderStep.folderInode, std::optional<quint64>(top.st_ino));
    EXPECT_EQ(lookup->calls.back().directory, at(QStringLiteral("sub")));
    EXPECT_EQ(lookup->calls.back().name, QStringLiteral("item.txt"));
    EXPECT_EQ(lookup->calls.back().statInode, std::optional<quint64>(plain.st_ino));
    EXPECT_EQ(lookup->calls.back().folderInode, std::optional<quint64>(sub.st_ino));
    // The file data took the same read as its attributes.
    const auto attributes = item->_posixAttributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->inode, quint64(plain.st_ino));
    EXPECT_EQ(attributes->size, quint64(plain.st_size));
}

TEST_F(ChildFileDataEnumeratorTest, DescendantLookupRefusesWhatIsNotBelowAFolder)
{
    addFile(QStringLiteral("plain.txt"));
    addFile(QStringLiteral("sub/x.txt"));
    // The last row is the reason for comparing whole path parts: "subway/x" begins with the text
    // of "sub" but lies beside it. A folder does not count as lying inside itself either.
    struct Row {
        QString receiver;
        QString item;
        QString reason;
    } rows[] = {
        {at(QStringLiteral("plain.txt")), at(QStringLiteral("plain.txt/x")),
         QStringLiteral("File data is not a directory or smart folder.")},
        {at(QStringLiteral("sub")), at(QStringLiteral("plain.txt")),
         QStringLiteral("%1 does not lie inside %2.").arg(at(QStringLiteral("plain.txt")), at(QStringLiteral("sub")))},
        {at(QStringLiteral("sub")), at(QStringLiteral("sub")),
         QStringLiteral("%1 does not lie inside %1.").arg(at(QStringLiteral("sub")))},
        {at(QStringLiteral("sub")), at(QStringLiteral("subway/x")),
         QStringLiteral("%1 does not lie inside %2.").arg(at(QStringLiteral("subway/x")), at(QStringLiteral("sub")))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item.toStdString());
        // A call that returns is noted by ADD_FAILURE, which does not end the test, so the
        // remaining rows are still tried.
        try {
            passRoot({}, false, row.receiver)->fileDataForDescendantAtURL(QUrl::fromLocalFile(row.item));
            ADD_FAILURE() << "no exception";
        } catch (const platform::FerloException& exception) {
            EXPECT_EQ(exception.name(), QStringLiteral("NSInternalInconsistencyException"));
            EXPECT_EQ(exception.reason(), row.reason);
        }
    }
}

TEST_F(ChildFileDataEnumeratorTest, FileDataOutsideAPassGetsARecordAndContextItsDescendantsShare)
{
    addFile(QStringLiteral("sub/x.txt"));
    FileDataPtr folder = FileData::fileDataWithPath(root);
    FileDataPtr x = folder->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(QStringLiteral("sub/x.txt"))));
    // The file data was made without a pass; the record and the context are there once a
    // descendant has been looked up through it.
    ASSERT_TRUE(folder->ferloAttributes() && folder->executionContext());
    EXPECT_TRUE(x->executionContext()->isSameObject(*folder->executionContext()));
    const Dictionary sub = entry(folder->ferloAttributes()->value(RecordKeys::contents).toDictionary(),
                                 QStringLiteral("sub"));
    EXPECT_TRUE(x->parentContentsDB()->isSameObject(sub.value(RecordKeys::contents).toDictionary()));
    // No watched folder is known: the folder itself counts as one level.
    EXPECT_EQ(x->subfolderLevel(), 2u);
}

TEST_F(ChildFileDataEnumeratorTest, AWalkBoundToAFolderWalksThatFolderOrNone)
{
    addFile(QStringLiteral("a.txt"));
    const QString other = work + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    // Taken while the folder is still in place; each row compares what then stands at the path
    // with this identity.
    const auto identity = platform::FileIdentity::ofPath(root, platform::FileIdentity::Links::follow);
    ASSERT_TRUE(identity);
    const QString old = root + QStringLiteral(".old");
    // Renaming keeps the folder itself, so its identity still fits when it is moved back for the
    // next row.
    const auto moveAway = [&] { ASSERT_EQ(::rename(QFile::encodeName(root), QFile::encodeName(old)), 0); };
    // A link is refused as no directory, even though it leads to one, so the root is not opened
    // through it. A real folder under the right name gets past that and fails on its identity
    // instead, hence the different code.
    struct Row {
        const char* label;
        std::function<void()> change;
        int expectedError; // 0: the walk opens
    } rows[] = {
        {"unchanged", [] {}, 0},
        {"replaced by a link to another folder", [&] { moveAway(); ASSERT_TRUE(QFile::link(other, root)); }, ENOTDIR},
        {"replaced by another folder", [&] { moveAway(); ASSERT_TRUE(QDir().mkpath(root)); }, ESTALE},
        {"moved away", moveAway, ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        row.change();
        std::optional<platform::Error> reported;
        const auto handler = [&reported](const QString&, const platform::Error& error) {
            reported = error;
            return true;
        };
        // Goes to the enumerator directly in order to hand over the identity. The pointer leads
        // into the optional above, which outlives the enumerator.
        const auto enumerator = ComVantorel_FerloChildFileDataEnumerator::initWithFileData(
            passRoot(), handler, ComVantorel_FerloHiddenItems::included, &*identity);
        if (row.expectedError == 0) {
            ASSERT_TRUE(enumerator);
            EXPECT_EQ(drain(enumerator), QStringList{QStringLiteral("a.txt")});
        } else {
            EXPECT_FALSE(enumerator);
            ASSERT_TRUE(reported);
            EXPECT_EQ(reported->code, row.expectedError);
            // Back to the folder itself for the next row.
            QFile::remove(root);
            // Runs after QFile::remove, which takes away a link but not a folder. In the other
            // order a link would be followed and the folder it points to emptied. When the root
            // was merely moved away, both find nothing to do.
            QDir(root).removeRecursively();
            ASSERT_EQ(::rename(QFile::encodeName(old), QFile::encodeName(root)), 0);
        }
    }
}

TEST_F(ChildFileDataEnumeratorTest, AWalkTellsWhetherItsCurrentFolderAndItemAreStillWhereTheirPathsLead)
{
    addFile(QStringLiteral("a.txt"));
    addFile(QStringLiteral("b.txt"));
    addFile(QStringLiteral("sub/c.txt"));
    const QString other = work + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    const auto enumerator = passRoot()->enumeratorForDescendants();

    struct statx read {};
    ASSERT_TRUE(enumerator->nextObject());
    EXPECT_TRUE(enumerator->currentFolderStillAtItsPath());
    // The result is an optional bool, and when it is true the statx holds what was read.
    EXPECT_EQ(enumerator->currentItemNow(at(QStringLiteral("a.txt")), &read), true);
    ASSERT_TRUE(QFile::rename(at(QStringLiteral("a.txt")), at(QStringLiteral("a2.txt"))));
    EXPECT_EQ(enumerator->currentItemNow(at(QStringLiteral("a.txt")), &read), false);

    // The renamed "a2.txt" sorts before "b.txt" but is not offered, as the names of the folder
    // were read before it appeared.
    ASSERT_TRUE(enumerator->nextObject()); // b.txt
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub"));
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub/c.txt"));
    EXPECT_TRUE(enumerator->currentFolderStillAtItsPath());
    // The folder the walk went into is swapped for a link: its items' paths now lead elsewhere.
    ASSERT_TRUE(QFile::rename(at(QStringLiteral("sub")), at(QStringLiteral("sub.old"))));
    ASSERT_TRUE(QFile::link(other, at(QStringLiteral("sub"))));
    // The path still leads to a folder, but not to the one that the walk has open, which is now
    // called "sub.old".
    EXPECT_FALSE(enumerator->currentFolderStillAtItsPath());
    // The item is asked of the folder the walk opened, not of the path.
    EXPECT_EQ(enumerator->currentItemNow(at(QStringLiteral("sub/c.txt")), &read), true);
}

// The item about to be acted on is read again relative to the folder the
// walk opened: what stands under its name now, and only for its own path.
TEST_F(ChildFileDataEnumeratorTest, AWalkReadsItsCurrentItemAgainByNameAndOnlyForItsPath)
{
    struct Case {
        const char* name;
        const char* item;    // the walk's current item
        const char* asked;   // the path asked, relative to the watched folder ("/..." absolute)
        std::function<void(const QString& item)> meanwhile;
        // True: something stands under the item's name. False: the path is the item's own, but
        // nothing is there now. Empty: the path asked for is not that of the current item, so
        // there is no answer.
        std::optional<bool> read;
        const char* sameAs; // the item whose inode the answer holds
    };
    // Renaming over the item leaves its name in use by another file with another inode, which
    // tells a new read from a remembered one.
    const auto replace = [this](const QString& item) {
        addFile(QStringLiteral("new.txt"), "new");
        ASSERT_TRUE(::rename(QFile::encodeName(at(QStringLiteral("new.txt"))).constData(),
                             QFile::encodeName(item).constData())
                    == 0);
    };
    // The refused paths are near misses: one that continues the item's path by a letter, one with
    // its name but another folder, and one that is just its folder.
    const QList<Case> cases{
        {"ItsOwnPath", "a.txt", "a.txt", {}, true, "a.txt"},
        {"AnItemBelowAFolder", "sub/c.txt", "sub/c.txt", {}, true, "sub/c.txt"},
        {"ANameThatIsNotAscii", "sub/été.txt", "sub/été.txt", {}, true, "sub/été.txt"},
        {"ReplacedUnderItsName", "a.txt", "a.txt", replace, true, "a.txt"},
        {"Removed", "a.txt", "a.txt", [](const QString& item) { QFile::remove(item); }, false, ""},
        {"AnotherItemsPath", "a.txt", "b.txt", {}, std::nullopt, ""},
        {"APathLongerThanItsName", "a.txt", "a.txtx", {}, std::nullopt, ""},
        {"ItsNameInAnotherFolder", "sub/c.txt", "c.txt", {}, std::nullopt, ""},
        {"ItsFoldersPath", "sub/c.txt", "sub", {}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases rename and remove files, so the tree is built afresh for each.
        QDir(root).removeRecursively();
        for (const char* item : {"a.txt", "b.txt", "sub/c.txt", "sub/été.txt"})
            addFile(QString::fromUtf8(item));
        const auto enumerator = passRoot()->enumeratorForDescendants();
        const QString item = at(QString::fromUtf8(c.item));
        // The empty body is intended: the loop stops as soon as the wanted item is the current
        // one, without pulling the next.
        for (FileDataPtr next = enumerator->nextObject(); next && next->path() != item; next = enumerator->nextObject()) {
        }
        struct statx before {};
        // Shows that the item can be read before anything is changed, so a different answer below
        // comes from the change or from the path asked.
        ASSERT_EQ(enumerator->currentItemNow(item, &before), true);
        if (c.meanwhile)
            c.meanwhile(item);
        struct statx read {};
        EXPECT_EQ(enumerator->currentItemNow(at(QString::fromUtf8(c.asked)), &read), c.read);
        if (c.read.value_or(false)) {
            struct stat now {};
            // Read after the change, so in the replaced case this is the inode of the new file,
            // and the answer has to hold that one.
            ASSERT_EQ(::lstat(QFile::encodeName(at(QString::fromUtf8(c.sameAs))).constData(), &now), 0);
            EXPECT_EQ(read.stx_ino, now.st_ino);
            EXPECT_TRUE(S_ISREG(read.stx_mode));
        }
    }
}

// A walk that only reads asks once per folder; the exact question stays for
// whoever acts on an item.
TEST_F(ChildFileDataEnumeratorTest, AWalkAsksForEachFolderAtItsFirstItemWhetherItsPathStillLeadsThere)
{
    addFile(QStringLiteral("a.txt"));
    addFile(QStringLiteral("sub/c.txt"));
    addFile(QStringLiteral("sub/d.txt"));
    addFile(QStringLiteral("sub2/e.txt"));
    const QString other = work + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    // The folder lives on under the name with ".old" added, so the walk's open descriptor stays
    // good while the path leads to another folder.
    const auto swapForLink = [&](const QString& name) {
        ASSERT_TRUE(QFile::rename(at(name), at(name + QStringLiteral(".old"))));
        ASSERT_TRUE(QFile::link(other, at(name)));
    };
    const auto enumerator = passRoot()->enumeratorForDescendants();

    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("a.txt"));
    EXPECT_TRUE(enumerator->currentFolderFoundAtItsPath());
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub"));
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub/c.txt"));
    // This first question settles the answer for "sub"; the one after the swap gets the same
    // answer back.
    EXPECT_TRUE(enumerator->currentFolderFoundAtItsPath());
    // Swapped after its first item: the folder's answer stands, the exact question sees the change.
    swapForLink(QStringLiteral("sub"));
    // The item's path is made through the link now.
    ASSERT_EQ(enumerator->nextObject()->displayName(), QStringLiteral("d.txt"));
    EXPECT_TRUE(enumerator->currentFolderFoundAtItsPath());
    EXPECT_FALSE(enumerator->currentFolderStillAtItsPath());

    // "sub.old" sorts between "sub" and "sub2" but is not offered: it appeared after the names of
    // the watched folder had been read.
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub2"));
    EXPECT_TRUE(enumerator->currentFolderFoundAtItsPath());
    // Swapped before the question was asked of it: found out at its first item.
    ASSERT_EQ(relative(enumerator->nextObject()->path()), QStringLiteral("sub2/e.txt"));
    swapForLink(QStringLiteral("sub2"));
    // False where "sub" still gave true: nobody had asked about "sub2" before the swap, so the
    // question is answered from what stands there now.
    EXPECT_FALSE(enumerator->currentFolderFoundAtItsPath());
    EXPECT_FALSE(enumerator->currentFolderStillAtItsPath());
}

// Items of a root reached through a link carry the paths file data made from
// the walked paths would: parent links resolved, whether the walk's root
// path is already resolved or lies below a link, and names beyond ASCII
// decoded as in the whole path.
TEST_F(ChildFileDataEnumeratorTest, WalkedItemsHaveTheirParentLinksResolvedAsAnyFileData)
{
    addFile(QStringLiteral("a.txt"));
    addFile(QStringLiteral("sub/b.txt"));
    addFile(QStringLiteral("\u00e9t\u00e9/\u4e2d.txt"));
    ASSERT_TRUE(QFile::link(work, work + QStringLiteral("/worklink")));
    // Both lead to the same folder, the second by way of the link, and no pass is involved.
    const QStringList roots = {root, work + QStringLiteral("/worklink/watched")};
    for (const QString& walked : roots) {
        auto enumerator = FileData::fileDataWithPath(walked)->enumeratorForDescendants();
        ASSERT_TRUE(enumerator) << walked.toStdString();
        QStringList paths;
        while (FileDataPtr item = enumerator->nextObject())
            paths << item->path();
        // One expected list for both roots: "worklink/watched/a.txt" must come out as the path of
        // "a.txt" below the real folder. The accented folder follows "sub" because its first
        // character has the higher code.
        EXPECT_EQ(paths, (QStringList{at(QStringLiteral("a.txt")), at(QStringLiteral("sub")), at(QStringLiteral("sub/b.txt")),
                                      at(QStringLiteral("\u00e9t\u00e9")), at(QStringLiteral("\u00e9t\u00e9/\u4e2d.txt"))}))
            << walked.toStdString();
    }
}
