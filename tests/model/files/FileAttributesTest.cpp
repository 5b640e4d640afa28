// The file attributes of the file data, read from a real tree of files.

#include "model/files/Array.h"
#include "model/files/Common.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/NumberProxy.h"
#include "model/files/PeriodMarker.h"
#include "model/files/String.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/model/files/FileTreeFixture.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

using FileData = ComVantorel_FerloFileData;
using Wrapper = ComVantorel_FerloValueWrapper;

// Answers an empty array when the read fails, so an absent attribute and an empty one look the
// same. A value longer than the 256-byte buffer also fails the call and reads as empty. getxattr
// follows a link, so asking about a link reads its target.
QByteArray xattr(const QString& path, const char* name)
{
    char buffer[256];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, int(size));
}

// Sets the access and modification times of `path` (a link is changed itself).
void setTimes(const QString& path, Date access, Date modification)
{
    // utimensat takes the access time first and the modification time second. The nanoseconds are
    // zero and the cast drops fractions, so pass dates of whole seconds if the result is to be
    // compared exactly. The assertion below leaves just this helper; the calling test goes on.
    const struct timespec times[2] = {{time_t(access.toUnixTime()), 0}, {time_t(modification.toUnixTime()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Asks the kernel directly, so that the creation date of the file data can be held against an
// independent answer. No value means that the item cannot be read or that its file system reports
// no birth time.
std::optional<Date> birthTime(const QString& path)
{
    struct statx info {};
    // STATX_BTIME is a request, not a promise: the call can succeed without filling in the field.
    // The mask tells whether it was filled in; without this check an unfilled time would be taken
    // for a real date.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0
        || !(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    // Seconds and nanoseconds are joined in one double. Near 1.7e9 seconds a double resolves about
    // 0.24 microseconds, so the last digits of the nanoseconds are rounded away.
    return Date::fromUnixTime(double(info.stx_btime.tv_sec) + double(info.stx_btime.tv_nsec) / 1e9);
}

// Turns a string list into the dynamic array type, so that list attributes can stand in the same
// expected column as strings, numbers and booleans.
Array strings(const QStringList& list)
{
    Array array;
    for (const QString& s : list)
        array.append(s);
    return array;
}

// Gives each test a context and a way to make file data from it. The objects of one test share
// that context, while each starts with a record and caches of its own. A test that needs a fresh
// read therefore calls file() again; one that checks what is remembered holds on to its object.
class FileAttributesTest : public FileTreeFixture {
protected:
    void SetUp() override
    {
        FileTreeFixture::SetUp();
        // Comes after the base set-up because it takes tree.root from the shared fixture. Paths
        // under that root are what the attributes relative to the watched folder are worked out
        // from.
        context = Dictionary{{FileData::ContextKeys::watchedDirectory, tree.root},
                             {FileData::ContextKeys::processTime, processTime}};
    }

    // Makes a new object on every call, with an empty record. Two calls for the same path share no
    // remembered tags, sizes or dates, but they do share the context, so an entry one object adds
    // there is visible to the next.
    std::shared_ptr<FileData> file(const QString& path)
    {
        auto data = FileData::fileDataWithPath(path);
        data->setExecutionContext(context);
        data->setFerloAttributes(Dictionary());
        return data;
    }

    // Reads one attribute by key from a fresh object and removes the wrapper if there is one, so
    // wrapped and bare attributes can be compared in the same way.
    Value plain(const QString& path, const QString& key) { return Wrapper::unwrapped(file(path)->valueForKey(key)); }

    // Passes when `call` raises a FerloException with exactly this name; the reason is just
    // printed on a mismatch. Returning without an exception is recorded as a failure and the test
    // continues. An exception of another type is not caught here and ends the test.
    template <typename Call>
    void expectRaises(const QString& name, Call call)
    {
        try {
            call();
            ADD_FAILURE() << "no exception, expected " << name.toStdString();
        } catch (const platform::FerloException& e) {
            EXPECT_EQ(e.name(), name) << e.reason().toStdString();
        }
    }

    // A fixed time keeps results comparable from run to run. Tests that bring in a second source
    // of time use other values, such as 800000000 or 900000000, so that the date answered shows
    // which source was used.
    Date processTime = Date(700000000.0);
    // Handed to the objects and also read and changed by tests afterwards, for instance to add
    // dateLastMatched or to look at isDirty. Those tests work because the dictionary passed to
    // setExecutionContext shares its contents with this one.
    Dictionary context;
};

// Checks single attributes by key, one row per path and key. A new attribute needs just a new row.
// Rows do not influence one another, since each is read from its own object.
TEST_F(FileAttributesTest, everyPlainAttributeOverTheTree)
{
    // The expected result is a Value, so rows of unlike types fit one table, and an empty Value
    // stands for an attribute without a result.
    struct Row {
        QString path;
        QString key;
        Value expected;
    };
    // displayPath is expected to shorten the home folder to ~. The prefix holds only while the
    // shared tree lies at work/tree below the home folder the code under test sees.
    const QString home = QStringLiteral("~/work/tree");
    const QString dir = tree.root;
    const QString search = tree.root + QStringLiteral("/Recent.savedSearch");
    // Adding this item to the root disturbs no other row: size, isEmpty and subitemCount are asked
    // of single files and of the two subfolders, not of the root.
    ASSERT_TRUE(FileTree::writeFile(search, "<plist/>"));
    // Some rules the rows fix: a leading dot starts a name, not an extension, so .hidden has the
    // base name ".hidden" and an empty extension; the last dot splits a.b.c into "a.b" and "c".
    // Invisibility goes by the resolved path: .hidden/../plain.txt is visible, folder/../.hidden
    // is not. A link is described as itself, so it is an alias and not a directory. The directory
    // relative to the watched folder keeps its leading slash, "/folder/nested", but is empty for
    // an item directly in the root.
    const std::vector<Row> rows = {
        {tree.plain, QStringLiteral("path"), tree.plain},
        {tree.plain, QStringLiteral("name"), QStringLiteral("plain.txt")},
        {tree.plain, QStringLiteral("displayName"), QStringLiteral("plain.txt")},
        {tree.plain, QStringLiteral("displayBasename"), QStringLiteral("plain")},
        {tree.plain, QStringLiteral("displayExtension"), QStringLiteral("txt")},
        {tree.plain, QStringLiteral("displaySmartExtension"), QStringLiteral(".txt")},
        {tree.plain, QStringLiteral("displayExtensions"), strings({QStringLiteral("txt"), QStringLiteral(".txt")})},
        {tree.plain, QStringLiteral("displayPath"), home + QStringLiteral("/plain.txt")},
        {tree.plain, QStringLiteral("directory"), dir},
        {tree.plain, QStringLiteral("basename"), QStringLiteral("plain")},
        {tree.plain, QStringLiteral("extension"), QStringLiteral("txt")},
        {tree.plain, QStringLiteral("originalPath"), tree.plain},
        {tree.plain, QStringLiteral("originalDirectory"), dir},
        {tree.plain, QStringLiteral("originalDirectoryName"), QStringLiteral("tree")},
        {tree.plain, QStringLiteral("originalDirectoryRelativeToWatchedFolder"), QStringLiteral("")},
        {tree.deep, QStringLiteral("originalDirectoryRelativeToWatchedFolder"), QStringLiteral("/folder/nested")},
        {tree.plain, QStringLiteral("watchedDirectory"), dir},
        {tree.plain, QStringLiteral("isWatchedDirectory"), false},
        {dir, QStringLiteral("isWatchedDirectory"), true},
        {tree.plain, QStringLiteral("isDirectory"), false},
        {tree.folder, QStringLiteral("isDirectory"), true},
        {tree.folder, QStringLiteral("isFolder"), true},
        {tree.plain, QStringLiteral("isFolder"), false},
        {tree.link, QStringLiteral("isAlias"), true},
        {tree.plain, QStringLiteral("isAlias"), false},
        {tree.link, QStringLiteral("isDirectory"), false},
        {tree.plain, QStringLiteral("exists"), true},
        {tree.link, QStringLiteral("exists"), true},
        {tree.plain, QStringLiteral("fileType"), FileData::ResourceTypes::regular},
        {tree.folder, QStringLiteral("fileType"), FileData::ResourceTypes::directory},
        {tree.link, QStringLiteral("fileType"), FileData::ResourceTypes::symbolicLink},
        {tree.hidden, QStringLiteral("isInvisible"), true},
        {tree.plain, QStringLiteral("isInvisible"), false},
        {tree.dotted, QStringLiteral("isInvisible"), false},
        {tree.root + QStringLiteral("/.hidden/../plain.txt"), QStringLiteral("isInvisible"), false},
        {tree.root + QStringLiteral("/folder/../.hidden"), QStringLiteral("isInvisible"), true},
        {QStringLiteral("/"), QStringLiteral("isInvisible"), false},
        {tree.hidden, QStringLiteral("displayBasename"), QStringLiteral(".hidden")},
        {tree.hidden, QStringLiteral("displayExtension"), QStringLiteral("")},
        {tree.hidden, QStringLiteral("displayExtensions"), Array()},
        {tree.hidden, QStringLiteral("extension"), QStringLiteral("")},
        {tree.dotted, QStringLiteral("displayBasename"), QStringLiteral("a.b")},
        {tree.dotted, QStringLiteral("displayExtension"), QStringLiteral("c")},
        {tree.dotted, QStringLiteral("basename"), QStringLiteral("a.b")},
        {tree.dotted, QStringLiteral("extension"), QStringLiteral("c")},
        {tree.root + QStringLiteral("/trailing."), QStringLiteral("extension"), QStringLiteral("")},
        {tree.root + QStringLiteral("/./folder/../plain.txt"), QStringLiteral("extension"), QStringLiteral("txt")},
        {tree.root + QStringLiteral("/folder/."), QStringLiteral("extension"), QStringLiteral("")},
        {tree.plain, QStringLiteral("size"), 12},
        {tree.empty, QStringLiteral("size"), 0},
        {tree.folder, QStringLiteral("size"), 9},
        {tree.empty, QStringLiteral("isEmpty"), true},
        {tree.plain, QStringLiteral("isEmpty"), false},
        {tree.emptyFolder, QStringLiteral("isEmpty"), true},
        {tree.folder, QStringLiteral("isEmpty"), false},
        {tree.folder, QStringLiteral("subitemCount"), 2},
        {tree.emptyFolder, QStringLiteral("subitemCount"), 0},
        {tree.plain, QStringLiteral("subitemCount"), 0},
        {tree.tagged, QStringLiteral("tags"), strings(FileTree::tags)},
        {tree.plain, QStringLiteral("tags"), Array()},
        {tree.link, QStringLiteral("tags"), Array()},
        {tree.tagged, QStringLiteral("finderComment"), FileTree::comment},
        {tree.plain, QStringLiteral("finderComment"), QStringLiteral("")},
        {tree.tagged, QStringLiteral("labelColor"), FileTree::labelColourIndex},
        {tree.plain, QStringLiteral("labelColor"), 0},
        {tree.jpeg, QStringLiteral("keywords"), strings(FileTree::photoKeywords)},
        {tree.plain, QStringLiteral("keywords"), Array()},
        {tree.link, QStringLiteral("keywords"), Array()},
        {tree.link, QStringLiteral("allAttributes"), Array()},
        {tree.plain, QStringLiteral("isBusy"), false},
        {tree.plain, QStringLiteral("isBSDLocked"), false},
        {tree.plain, QStringLiteral("isFinderLocked"), false},
        {tree.plain, QStringLiteral("isSmartFolder"), false},
        {search, QStringLiteral("isSmartFolder"), true},
        {tree.plain, QStringLiteral("pathSeparator"), QStringLiteral("/")},
        {tree.plain, QStringLiteral("subfolderLevel"), 0},
        {tree.plain, QStringLiteral("processTime"), processTime},
        {tree.plain, QStringLiteral("dateMatched"), Date::distantPast()},
        {tree.plain, QStringLiteral("lastErrorTime"), Date::distantPast()},
        {tree.plain, QStringLiteral("lastErrorMessage"), QStringLiteral("")},
        {tree.plain, QStringLiteral("lastError"), Value()},
        {tree.plain, QStringLiteral("openMetaTags"), Array()},
        {tree.plain, QStringLiteral("today"), Value(ComVantorel_FerloPeriodMarker::ferloTodayDate())},
    };
    // EXPECT rather than ASSERT lets one run report every wrong row. The value in the message is
    // read again from another new object, and just when the comparison has failed.
    for (const Row& row : rows)
        EXPECT_TRUE(plain(row.path, row.key).isEqual(row.expected))
            << row.key.toStdString() << " of " << row.path.toStdString() << ": "
            << plain(row.path, row.key).description().toStdString() << " instead of "
            << row.expected.description().toStdString();
}

// Fixes which shape valueForKey answers for a key. Code that handles the values depends on it: a
// wrapper leads back to its key and its file data, a bare value does not.
TEST_F(FileAttributesTest, valuesComeWrappedUnderTheirOwnKeyOrAsThemselves)
{
    auto data = file(tree.plain);
    for (const QString& key : {QStringLiteral("path"), QStringLiteral("name"), QStringLiteral("displayName"),
                               QStringLiteral("tags"), QStringLiteral("modificationDate"),
                               QStringLiteral("subitemCount"), QStringLiteral("dateAdded")}) {
        // The conversion gives a null pointer for a value that is not a wrapper, so it is asserted
        // before the key and the file data are read through it.
        const auto wrapper = data->valueForKey(key).as<Wrapper>();
        ASSERT_TRUE(wrapper) << key.toStdString();
        EXPECT_EQ(wrapper->key(), key);
        // The wrapper must refer to this very object, not to an equal one made for the same path,
        // so that follow-up questions meet the same caches and record.
        EXPECT_EQ(wrapper->fileData(), data);
    }
    // Attributes defined as another one answer that one's wrapper and key.
    EXPECT_EQ(data->valueForKey(QStringLiteral("dateCreated")).as<Wrapper>()->key(), QStringLiteral("creationDate"));
    EXPECT_EQ(data->valueForKey(QStringLiteral("dateModified")).as<Wrapper>()->key(), QStringLiteral("modificationDate"));
    EXPECT_EQ(data->valueForKey(QStringLiteral("dateAccessed")).as<Wrapper>()->key(), QStringLiteral("accessDate"));
    // Booleans, sizes and plain strings come as they are.
    EXPECT_TRUE(data->valueForKey(QStringLiteral("isDirectory")).isBool());
    EXPECT_TRUE(data->valueForKey(QStringLiteral("size")).isInteger());
    EXPECT_TRUE(data->valueForKey(QStringLiteral("displayPath")).isString());
    EXPECT_TRUE(data->valueForKey(QStringLiteral("currentDate")).isDate());
    // These two keys answer the file data itself instead of a value computed from it; the
    // comparison is by pointer.
    EXPECT_EQ(data->valueForKey(QStringLiteral("shellScript")).toObject(), data);
    EXPECT_EQ(data->valueForKey(QStringLiteral("javaScript")).toObject(), data);
}

// Compares the three dates with times set or read through system calls, then repeats the reads for
// a link and for an item that does not exist.
TEST_F(FileAttributesTest, datesComeFromTheFileSystem)
{
    // The two times differ, so a getter that mixed up access and modification would be noticed.
    // They are set before the object is made, because a date once read is kept.
    const Date access(600000000.0);
    const Date modification(650000000.0);
    setTimes(tree.plain, access, modification);
    auto data = file(tree.plain);
    EXPECT_EQ(data->modificationDate()->dateValue(), modification);
    EXPECT_EQ(data->accessDate()->dateValue(), access);
    // setTimes cannot set a birth time, so the expected value has to be read back. Whether there
    // is one depends on the file system the tests run on; without it the creation date falls back
    // to the modification date, here 650000000.
    const std::optional<Date> born = birthTime(tree.plain);
    if (born)
        EXPECT_EQ(data->creationDate()->dateValue(), *born);
    else
        EXPECT_EQ(data->creationDate()->dateValue(), modification) << "no birth time: the last write";

    // A link has no metadata item, so no access date; its own times otherwise.
    setTimes(tree.link, access, modification);
    auto link = file(tree.link);
    EXPECT_TRUE(link->accessDate()->isNullDate());
    EXPECT_EQ(link->modificationDate()->dateValue(), modification);

    // A missing item: null dates from the file system, an error from metadata.
    auto missing = file(tree.root + QStringLiteral("/missing"));
    EXPECT_TRUE(missing->creationDate()->isNullDate());
    EXPECT_TRUE(missing->modificationDate()->isNullDate());
    expectRaises(FileData::metadataException, [&] { missing->accessDate(); });
}

// The matching date can come from the context or from the item's record. With just the record
// filled in the answer is 100; once the context has a date as well, the answer is 200.
TEST_F(FileAttributesTest, dateMatchedPrefersTheTargetsDateOverTheRecord)
{
    auto data = file(tree.plain);
    data->ferloAttributes()->setValue(FileData::RecordKeys::dateMatched, Date(100.0));
    EXPECT_EQ(data->dateMatched()->dateValue(), Date(100.0));
    // Set after the object was given its context and after a first read. The next line therefore
    // also shows that dateMatched looks the date up again instead of keeping the first answer.
    context.setValue(FileData::ContextKeys::dateLastMatched, Date(200.0));
    EXPECT_EQ(data->dateMatched()->dateValue(), Date(200.0));
}

// This getter also writes: with no date in the record it answers the process time, stores it under
// dateAdded and sets isDirty in the context. Asking for the date is thus enough to change the
// record.
TEST_F(FileAttributesTest, dateAddedOfAnItemFirstSeenIsTheProcessTimeAndIsStored)
{
    auto data = file(tree.plain);
    const Date added = data->dateAdded()->dateValue();
    EXPECT_EQ(added, processTime);
    EXPECT_EQ(data->ferloAttributes()->value(FileData::RecordKeys::dateAdded).toDate(), processTime);
    EXPECT_TRUE(context.value(FileData::ContextKeys::isDirty).toBool());

    // A later object with that record answers the recorded date, not its own process time.
    auto later = FileData::fileDataWithPath(tree.plain);
    later->setFerloAttributes(data->ferloAttributes());
    // The later process time would be the answer if the stored date were ignored, so getting
    // 700000000 back proves that the record comes first.
    later->setExecutionContext(Dictionary{{FileData::ContextKeys::processTime, Date(900000000.0)}});
    EXPECT_EQ(later->dateAdded()->dateValue(), processTime);
}

TEST_F(FileAttributesTest, aZeroDateAddedInTheRecordCountsAsNone)
{
    // Two dates stand for "not set", the Unix epoch and the distant past. Either one in the record
    // is passed over in favour of the process time, as if the entry were absent.
    for (const Date zero : {Date::fromUnixTime(0.0), Date::distantPast()}) {
        auto data = file(tree.plain);
        data->ferloAttributes()->setValue(FileData::RecordKeys::dateAdded, zero);
        EXPECT_EQ(data->dateAdded()->dateValue(), processTime);
    }
}

TEST_F(FileAttributesTest, dateAddedWithoutRecordOrProcessTimeIsNow)
{
    // The manual clock is declared before the scope that installs it, so the scope ends first and
    // the clock outlives its use. The object gets neither record nor context, which leaves the
    // current time as the one source for the date.
    platform::ManualClock clock(Date(800000000.0));
    platform::ScopedClock scoped(clock);
    auto data = FileData::fileDataWithPath(tree.plain);
    EXPECT_EQ(data->dateAdded()->dateValue(), Date(800000000.0));
}

// For an item in the trash the deletion date outranks the record, and unlike the process time it
// is not written back.
TEST_F(FileAttributesTest, dateAddedOfATrashedItemIsWhenItWasTrashed)
{
    QString error;
    platform::Error failure;
    // Moving gives the folder a new path, possibly under another name, so everything below starts
    // from the path returned here and not from tree.folder.
    const QString trashed = info->trash().moveToTrash(tree.folder, &failure);
    ASSERT_FALSE(trashed.isEmpty()) << failure.description.toStdString();
    const std::optional<Date> deleted = info->trash().deletionDate(trashed, &failure);
    ASSERT_TRUE(deleted);
    // The item itself and what it holds, even with another date in the record.
    for (const QString& path : {trashed, trashed + QStringLiteral("/nested/deep.txt")}) {
        auto data = file(path);
        // A date other than zero, so it would count as recorded if the item were not in the trash.
        // The nested file has no deletion of its own and must answer the date of the folder it was
        // trashed with.
        data->ferloAttributes()->setValue(FileData::RecordKeys::dateAdded, Date(5.0));
        EXPECT_EQ(data->dateAdded()->dateValue(), *deleted) << path.toStdString();
        EXPECT_EQ(data->ferloAttributes()->value(FileData::RecordKeys::dateAdded).toDate(), Date(5.0))
            << "the system's date is not copied into the record";
    }
}

TEST_F(FileAttributesTest, sizeCountsHiddenFilesOnlyWhenAsked)
{
    auto data = file(tree.folder);
    EXPECT_EQ(data->size(), 9u);
    auto withHidden = file(tree.folder);
    // Set on a second object before its first size(), since a measured size other than zero is
    // kept. The visible files make 9 bytes; the 3 hidden bytes bring the sum to 12.
    withHidden->setSizesInvisibleFiles(true);
    EXPECT_EQ(withHidden->size(), 12u);
}

// Zero doubles as "not measured yet". The first answer, 0, is therefore measured again and becomes
// 4 when the file grows; that 4 is then kept although the file now has 6 bytes, until
// invalidateCachedData() drops it.
TEST_F(FileAttributesTest, aZeroSizeIsMeasuredAgainButAnotherSizeIsKept)
{
    auto empty = file(tree.empty);
    EXPECT_EQ(empty->size(), 0u);
    ASSERT_TRUE(FileTree::writeFile(tree.empty, "1234"));
    EXPECT_EQ(empty->size(), 4u);
    ASSERT_TRUE(FileTree::writeFile(tree.empty, "123456"));
    EXPECT_EQ(empty->size(), 4u) << "kept until invalidation";
    empty->invalidateCachedData();
    EXPECT_EQ(empty->size(), 6u);
}

// A failed measurement must not leave a size behind. The same object raises while the item is
// absent and answers 3 as soon as a file of three bytes exists, with no invalidation in between.
TEST_F(FileAttributesTest, aSizeThatCannotBeMeasuredRaisesAndCachesNothing)
{
    auto missing = file(tree.root + QStringLiteral("/gone"));
    expectRaises(FileData::sizingErrorException, [&] { missing->size(); });
    ASSERT_TRUE(FileTree::writeFile(tree.root + QStringLiteral("/gone"), "abc"));
    EXPECT_EQ(missing->size(), 3u);
}

// Unlike the size, the count survives invalidateCachedData(): the old object still says 2 after a
// third item was added, and a new object says 3. Code that needs a current count has to make new
// file data.
TEST_F(FileAttributesTest, subitemCountIsKeptForTheObjectsLife)
{
    auto data = file(tree.folder);
    EXPECT_EQ(data->subitemCount()->numberValue().toInteger(), 2);
    ASSERT_TRUE(FileTree::writeFile(tree.folder + QStringLiteral("/more.txt"), "x"));
    data->invalidateCachedData();
    EXPECT_EQ(data->subitemCount()->numberValue().toInteger(), 2);
    EXPECT_EQ(file(tree.folder)->subitemCount()->numberValue().toInteger(), 3);

    // A folder of hidden entries only has none.
    const QString onlyHidden = tree.root + QStringLiteral("/onlyhidden");
    ASSERT_TRUE(QDir().mkpath(onlyHidden + QStringLiteral("/.git")));
    EXPECT_EQ(file(onlyHidden)->subitemCount()->numberValue().toInteger(), 0);
}

// An attribute that cannot be read raises instead of answering an empty list or zero, which could
// be mistaken for a real result. The rule evaluation exception carries the path, so a message can
// name the item concerned.
TEST_F(FileAttributesTest, unreadableAttributesRaiseNamingTheItem)
{
    const QString gone = tree.root + QStringLiteral("/gone");
    auto missing = file(gone);
    const QString rule = FileData::ruleEvaluationException;
    expectRaises(rule, [&] { missing->tags(); });
    expectRaises(rule, [&] { missing->isAlias(); });
    expectRaises(rule, [&] { missing->labelColor(); });
    expectRaises(rule, [&] { missing->isFinderLocked(); });
    expectRaises(rule, [&] { missing->finderComment(); });
    // Looks at the reason, which expectRaises does not compare. If nothing were raised this block
    // would check nothing; the first expectation on tags() above covers that case.
    try {
        missing->tags();
    } catch (const platform::FerloException& e) {
        EXPECT_TRUE(e.reason().contains(gone)) << e.reason().toStdString();
    }
    // What needs no file answers without raising.
    EXPECT_FALSE(missing->exists());
    // With no item there, the answer is a plain false, so it does not tell a file from an absent
    // item; exists() does. The name is taken from the path alone.
    EXPECT_FALSE(missing->isDirectory());
    EXPECT_EQ(missing->name()->stringValue(), QStringLiteral("gone"));
}

// Checks both sides of each setter: the getter on the same object and the raw attribute on the
// file, so a value that was merely remembered would not pass.
TEST_F(FileAttributesTest, settersStoreInTheAnnotations)
{
    auto data = file(tree.plain);
    data->setTags({QStringLiteral("Blue"), QStringLiteral("a,b")});
    EXPECT_EQ(data->tags()->strings(), (QStringList{QStringLiteral("Blue"), QStringLiteral("a,b")}));
    // Tags are stored as one comma-separated text. A comma inside a tag is escaped with a
    // backslash, so "Blue" and "a,b" become Blue,a\,b and are read back as two tags, not three.
    EXPECT_EQ(xattr(tree.plain, "user.xdg.tags"), QByteArray("Blue,a\\,b"));

    platform::Error error;
    EXPECT_TRUE(data->setLabelColor(3, &error));
    // The file holds a label number, not the colour index: index 3 is stored as 5. The table in
    // labelNumbersMapToColourIndexes gives the pairs.
    EXPECT_EQ(xattr(tree.plain, "user.ferlo.label"), QByteArray("5"));
    EXPECT_EQ(data->labelColor(), 3u);
    EXPECT_TRUE(data->setLabelColor(0, &error));
    EXPECT_EQ(data->labelColor(), 0u);

    // Indexes run from 0 to 7. One beyond that is refused with false and a description in the
    // error, not with an exception.
    EXPECT_FALSE(data->setLabelColor(8, &error));
    EXPECT_FALSE(error.description.isEmpty());

    // A link cannot carry annotations: a clear failure, nothing stored.
    auto link = file(tree.link);
    // The two setters report failure differently: setTags raises, while setLabelColor returns
    // false and fills in the error. Callers have to handle both ways.
    expectRaises(FileData::ruleEvaluationException, [&] { link->setTags({QStringLiteral("x")}); });
    EXPECT_FALSE(link->setLabelColor(2, &error));
}

// Several conditions of a pass read the same tags, label and dates: the
// first read is kept for the others until the item or its annotations change
// through the file data, or its caches are dropped.
TEST_F(FileAttributesTest, readsAreKeptUntilTheItemChanges)
{
    auto data = file(tree.tagged);
    // Reads go through valueForKey, by key, so the test covers caching on that route and not just
    // in the typed getters.
    const auto tags = [&] { return data->valueForKey(QStringLiteral("tags")).as<ComVantorel_FerloArray>()->strings(); };
    const auto label = [&] { return data->valueForKey(QStringLiteral("labelColor")).toInteger(); };
    const auto modified = [&] { return data->valueForKey(QStringLiteral("modificationDate")).as<ComVantorel_FerloDate>(); };
    EXPECT_EQ(tags(), FileTree::tags);
    const qint64 firstLabel = label();
    const auto firstDate = modified();

    const QByteArray other = "Green";
    // Tags, label and times are changed here by system calls, behind the object's back. It has no
    // way to notice, so the old values are the right answer until a setter or an invalidation
    // intervenes.
    ASSERT_EQ(::setxattr(QFile::encodeName(tree.tagged).constData(), "user.xdg.tags", other.constData(),
                         size_t(other.size()), 0), 0);
    ASSERT_EQ(::removexattr(QFile::encodeName(tree.tagged).constData(), "user.ferlo.label"), 0);
    setTimes(tree.tagged, Date(600000000.0), Date(650000000.0));
    EXPECT_EQ(tags(), FileTree::tags) << "kept within the pass";
    EXPECT_EQ(label(), firstLabel);
    EXPECT_EQ(modified()->dateValue(), firstDate->dateValue());

    // A setter has to replace the remembered value as well as the stored one; otherwise the next
    // read would still answer the tags from before.
    data->setTags({QStringLiteral("Blue")});
    EXPECT_EQ(tags(), QStringList{QStringLiteral("Blue")});
    platform::Error error;
    ASSERT_TRUE(data->setLabelColor(3, &error));
    EXPECT_EQ(label(), 3);
    ASSERT_TRUE(data->setLabelColor(0, &error));
    EXPECT_EQ(label(), 0);

    ASSERT_EQ(::setxattr(QFile::encodeName(tree.tagged).constData(), "user.xdg.tags", other.constData(),
                         size_t(other.size()), 0), 0);
    data->invalidateCachedData();
    EXPECT_EQ(tags(), QStringList{QStringLiteral("Green")});
    // Still the time given to setTimes, although annotations were written since: changing an
    // extended attribute updates the status change time of a file, not its modification time.
    EXPECT_EQ(modified()->dateValue(), Date(650000000.0));
}

TEST_F(FileAttributesTest, labelNumbersMapToColourIndexes)
{
    // The position is the colour index, the entry is the label number stored on the file: number 6
    // reads as index 1, number 1 as index 7. Each number from 0 to 7 occurs once, so the mapping
    // can be reversed, which setLabelColor relies on when it stores 5 for index 3.
    const std::array<int, 8> numbers = {0, 6, 7, 5, 2, 4, 3, 1};
    for (unsigned index = 0; index < numbers.size(); ++index) {
        ASSERT_TRUE(FileTree::setXattr(tree.plain, "user.ferlo.label", QByteArray::number(numbers[index])));
        // A new object for each number is essential, because the label first read is kept and
        // would be answered for all the following ones.
        EXPECT_EQ(file(tree.plain)->labelColor(), index) << "label number " << numbers[index];
    }
    // Something that is not a label number reads as no colour.
    ASSERT_TRUE(FileTree::setXattr(tree.plain, "user.ferlo.label", "banana"));
    EXPECT_EQ(file(tree.plain)->labelColor(), 0u);
}

// Keywords can be read but not stored. The setter has to say so with false and an error naming the
// item, and the keywords read afterwards must be the old ones, not those just refused.
TEST_F(FileAttributesTest, settingKeywordsFailsRatherThanReportingSuccess)
{
    auto data = file(tree.jpeg);
    platform::Error error;
    EXPECT_FALSE(data->setKeywords({QStringLiteral("new")}, &error));
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(error.description.contains(tree.jpeg));
    EXPECT_EQ(data->keywords()->strings(), FileTree::photoKeywords) << "nothing changed";
}

// setFinderComment remembers the text in the object and leaves the file's attribute alone. A
// second object for the same path still reads the old comment, and invalidation makes the first
// one forget the new text too.
TEST_F(FileAttributesTest, aStoredCommentIsAnsweredByThatObjectOnly)
{
    auto data = file(tree.tagged);
    data->setFinderComment(QStringLiteral("Ne\u0301w"));
    EXPECT_EQ(data->finderComment()->stringValue(), QStringLiteral("Ne\u0301w"));
    EXPECT_EQ(file(tree.tagged)->finderComment()->stringValue(), FileTree::comment);
    data->invalidateCachedData();
    EXPECT_EQ(data->finderComment()->stringValue(), FileTree::comment);

    // Read comments come decomposed (NFD).
    ASSERT_TRUE(FileTree::setXattr(tree.plain, "user.xdg.comment", QStringLiteral("caf\u00e9").toUtf8()));
    EXPECT_EQ(file(tree.plain)->finderComment()->stringValue(), QStringLiteral("cafe\u0301"));
}

// A move carries the comment it reads plainly; whatever the item holds, that
// is the text the wrapping getter answers.
TEST_F(FileAttributesTest, thePlainCommentReadAnswersAsTheGetterDoes)
{
    struct Row {
        const char* what;
        QString path;
        // No value and an empty value are separate cases: without a value no attribute is written,
        // with an empty one the attribute exists but holds no bytes.
        std::optional<QByteArray> stored; // none: no comment attribute at all
    };
    // Uses EXPECT because the lambda returns a path; a fatal ASSERT can be used only where the
    // function returns void.
    const auto made = [&](const char* name) {
        const QString path = tree.root + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(FileTree::writeFile(path, "x"));
        return path;
    };
    const QString onlyTags = made("only-tags.txt");
    ASSERT_TRUE(FileTree::setXattr(onlyTags, "user.xdg.tags", "Blue"));
    const Row rows[] = {
        {"absent", made("absent.txt"), std::nullopt},
        {"only other annotations", onlyTags, std::nullopt},
        {"empty", made("empty-comment.txt"), QByteArray("")},
        {"present", made("present.txt"), QByteArray("A comment")},
        {"composed characters", made("composed.txt"), QStringLiteral("caf\u00e9 \u00c5").toUtf8()},
        {"damaged text", made("damaged.txt"), QByteArray("ok \xff\xfe\xc3 end")},
        {"longer than one read", made("long.txt"), QByteArray(3000, 'c')},
        {"a link", tree.link, std::nullopt},
        {"a folder", tree.folder, QByteArray("on a folder")},
    };
    for (const Row& row : rows) {
        if (row.stored) {
            ASSERT_TRUE(FileTree::setXattr(row.path, "user.xdg.comment", *row.stored)) << row.what;
        }
        const std::optional<QString> plainComment = file(row.path)->plainFinderComment();
        // An item without a comment still has an answer, the empty text. No value is reserved for
        // a comment that could not be read, as for the absent item at the end.
        ASSERT_TRUE(plainComment.has_value()) << row.what;
        // Each side is read from its own new object, so neither can answer from what the other
        // remembered. For damaged bytes the test does not fix the resulting text, just that both
        // routes agree on it.
        EXPECT_EQ(*plainComment, file(row.path)->finderComment()->stringValue()) << row.what;
    }

    // A remembered comment is answered as it was given, before any read.
    auto remembering = file(tree.tagged);
    remembering->setFinderComment(QStringLiteral("Ne\u0301w"));
    EXPECT_EQ(remembering->plainFinderComment(), remembering->finderComment()->stringValue());
    EXPECT_EQ(remembering->plainFinderComment(), QStringLiteral("Ne\u0301w"));

    // An item whose comment cannot be read: none, and the getter decides.
    EXPECT_EQ(file(tree.root + QStringLiteral("/gone.txt"))->plainFinderComment(), std::nullopt);
}

TEST_F(FileAttributesTest, metadataAttributesOfDocuments)
{
    // Membership is checked instead of the full list, so further attribute names found for the
    // document do not break the test.
    const QStringList names = file(tree.pdf)->allAttributes()->strings();
    EXPECT_TRUE(names.contains(QStringLiteral("kMDItemTitle")));
    EXPECT_TRUE(names.contains(QStringLiteral("kMDItemFSSize")));
    EXPECT_EQ(file(tree.jpeg)->keywords()->strings(), FileTree::photoKeywords);
}

// Identifiers are compared with each other and not with a fixed number, which would differ between
// machines. Two items of the tree must agree, while /proc is a file system of its own and must
// differ, so a mounted /proc is needed.
TEST_F(FileAttributesTest, otherVolumesHaveAnotherFilesystemIdentifier)
{
    const Value first = file(tree.plain)->filesystemIdentifier();
    EXPECT_TRUE(first.isInteger());
    EXPECT_TRUE(first.isEqual(file(tree.deep)->filesystemIdentifier()));
    EXPECT_FALSE(first.isEqual(file(QStringLiteral("/proc/self"))->filesystemIdentifier()));
}

TEST_F(FileAttributesTest, iconsNameTheItemsType)
{
    // Icons are names, not images. For files they follow the MIME type with the slash turned into
    // a dash, as text/plain becomes text-plain.
    EXPECT_EQ(file(tree.folder)->icon(), QStringLiteral("folder"));
    EXPECT_EQ(file(tree.plain)->icon(), QStringLiteral("text-plain"));
    EXPECT_EQ(file(tree.pdf)->icon(), QStringLiteral("application-pdf"));
}

// The slash exists for display only. A file name on disk cannot contain one, so paths have to be
// built from name(), which keeps the colon, and not from displayName().
TEST_F(FileAttributesTest, aColonInANameIsShownAsASlash)
{
    const QString odd = tree.root + QStringLiteral("/10:30 meeting.txt");
    ASSERT_TRUE(FileTree::writeFile(odd, "x"));
    auto data = file(odd);
    EXPECT_EQ(data->displayName(), QStringLiteral("10/30 meeting.txt"));
    EXPECT_EQ(data->name()->stringValue(), QStringLiteral("10:30 meeting.txt"));
    EXPECT_EQ(data->displayBasename()->stringValue(), QStringLiteral("10/30 meeting"));
}

// The persistent counter goes on from the number stored on the folder, 41 here, so the first value
// is 42; the other one starts at 1 in each session. One increment moves both, to 43 and 2.
TEST_F(FileAttributesTest, directoryCounterContinuesAboveTheStoredValue)
{
    const QString folderPath = tree.folder;
    ASSERT_TRUE(FileTree::setXattr(folderPath, FileData::directoryCounterAttribute(), "41"));
    auto data = file(tree.child);
    data->startCounterSessionForPath(folderPath);
    EXPECT_EQ(data->persistentCounterValue(), 42u);
    EXPECT_EQ(data->nonpersistentCounterValue(), 1u);
    data->incrementCounterValue();
    EXPECT_EQ(data->persistentCounterValue(), 43u);
    EXPECT_EQ(data->nonpersistentCounterValue(), 2u);
    // Ending the session is what writes the counter back. It stores the last value used, 43, and
    // not the next one, as a session begins one above the stored number.
    data->endCounterSessionForPath(folderPath);
    EXPECT_EQ(xattr(folderPath, FileData::directoryCounterAttribute().constData()), QByteArray("43"));

    // A session that never read the persistent counter leaves it alone.
    data->startCounterSessionForPath(folderPath);
    EXPECT_EQ(data->nonpersistentCounterValue(), 1u);
    data->endCounterSessionForPath(folderPath);
    EXPECT_EQ(xattr(folderPath, FileData::directoryCounterAttribute().constData()), QByteArray("43"));

    // A folder without a counter starts at 1.
    data->startCounterSessionForPath(tree.emptyFolder);
    EXPECT_EQ(data->persistentCounterValue(), 1u);
}

// Runs a small shell script in place of the real tool, which shows both how its output is taken
// apart and which arguments it is given.
TEST_F(FileAttributesTest, openMetaTagsComeFromTheConfiguredTool)
{
    const QString tool = base + QStringLiteral("/omtool");
    // With -t the script prints three tags followed by its third argument; with -s it writes the
    // remaining arguments, one per line, to a file named after itself with .set added; anything
    // else exits with 3. The third argument must not turn up among the tags expected below.
    ASSERT_TRUE(FileTree::writeFile(tool, "#!/bin/sh\n"
                                          "if [ \"$1\" = -t ]; then printf '%s\\n' 'plain \"two words\" caf\xc3\xa9 '\"$3\"; exit 0; fi\n"
                                          "if [ \"$1\" = -s ]; then shift; printf '%s\\n' \"$@\" > \"$0.set\"; exit 0; fi\n"
                                          "exit 3\n"));
    // A newly written script is not executable, and without this the tool could not be started.
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(ComVantorel_FerloCommon::preferences()->setValue(ComVantorel_FerloCommon::omToolPathKey, tool));
    auto data = file(tree.plain);
    // Quotes in the output hold a tag of several words together, so "two words" is one tag. The
    // composed character the script prints comes back decomposed.
    EXPECT_EQ(data->openMetaTags()->strings(),
              (QStringList{QStringLiteral("plain"), QStringLiteral("two words"), QStringLiteral("cafe\u0301")}));
    EXPECT_TRUE(data->setOpenMetaTags({QStringLiteral("x"), QStringLiteral("y z")}));
    QFile set(tool + QStringLiteral(".set"));
    ASSERT_TRUE(set.open(QIODevice::ReadOnly));
    // Each tag is an argument of its own, "y z" included, and the tags come before -p and the
    // path. A command line split at spaces would put y and z on separate lines.
    EXPECT_EQ(set.readAll(), QByteArray("x\ny z\n-p\n") + tree.plain.toUtf8() + "\n");

    // A tool that fails, and no tool at all: the setter says so.
    platform::Error error;
    // Replaces the script under the same path. The code 3 expected below is the script's own exit
    // status, so it also shows that the file stayed executable and was run.
    ASSERT_TRUE(FileTree::writeFile(tool, "#!/bin/sh\nexit 3\n"));
    EXPECT_FALSE(data->setOpenMetaTags({QStringLiteral("x")}, &error));
    EXPECT_EQ(error.code, 3);
    // The getter turns the failure into an empty list, so an empty answer does not tell an item
    // without tags from a tool that failed. Only the setter reports the difference.
    EXPECT_TRUE(data->openMetaTags()->ferloIsEmpty());
    ASSERT_TRUE(ComVantorel_FerloCommon::preferences()->setValue(ComVantorel_FerloCommon::omToolPathKey, QString()));
    EXPECT_FALSE(data->setOpenMetaTags({QStringLiteral("x")}, &error));
    EXPECT_TRUE(data->openMetaTags()->ferloIsEmpty());
}

} // namespace
