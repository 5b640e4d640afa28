/*
 * Checks the static helpers that actions share: translated texts, time-outs for imports, the order
 * of the known kinds, the handling of name conflicts, and file transfers that must not overwrite.
 * It also decodes a move action from an archive edited to look like an older one. The file tests
 * give source and target different contents and read both back afterwards, so a replaced or lost
 * item shows up as the wrong text.
 */
#include "tests/model/actions/ActionFixture.h"

#include "model/actions/MoveAction.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace actiontest;
using Action = ComVantorel_FerloAction;
using platform::Value;

namespace {

class ActionServicesTest : public ActionFixture {};

// Sets or clears the immutable flag; false where the file system or the
// caller's privileges do not allow it.
bool setImmutable(const QString& path, bool on)
{
    // Inode flags are read and set through an open descriptor, and read-only access is enough for
    // both calls.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Setting replaces the whole set of flags, so the present ones are read first and just one bit
    // is changed. After a failed read the value is still 0 and must not be written back; the short
    // circuit on the next line sees to that.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

// Event titles and formats answer their translation every time they are
// asked, told apart by what they say: a caller may fill one buffer anew.
TEST_F(ActionServicesTest, LocalizedTextsAreTheTranslationsOfWhatTheySay)
{
    // The list holds an empty text, UTF-8 beyond ASCII, and one text twice with others in between.
    const char* const texts[] = {"File moved", "%@ moved from folder %@ to folder %@.", "", "Caf\xc3\xa9 \xe2\x80\xa6",
                                 "File moved"};
    for (const char* text : texts) {
        EXPECT_EQ(Action::localizedString(text), QCoreApplication::translate("Ferlo", text)) << text;
        // Asking again catches an answer that is right only the first time.
        EXPECT_EQ(Action::localizedString(text), QCoreApplication::translate("Ferlo", text)) << text << ", again";
    }
    // The address stays the same while the contents change, so a result remembered by pointer
    // would give the previous text here.
    char buffer[32];
    for (const char* text : {"Python failed", "Ruby failed", "", "Python failed"}) {
        qstrncpy(buffer, text, sizeof buffer);
        EXPECT_EQ(Action::localizedString(buffer), QCoreApplication::translate("Ferlo", text)) << text;
    }
    EXPECT_TRUE(Action::localizedString(nullptr).isNull());
}

TEST_F(ActionServicesTest, ImportTimeOutsGrowWithTheSizeFromAMinuteUp)
{
    // Ticks are sixtieths of a second: 9600 are 160 s. Two billion bytes in 160 s make 12.5
    // million a second, so 500 million need 40 s and get the minimum of 3600 ticks. A rate of 40
    // halves the 160 s to 80 s, which is 4800 ticks.
    struct Case {
        quint64 bytes;
        Value rate;
        qint64 ticks;
    };
    const QList<Case> cases{
        {500000000, Value(), 3600},                 // 40 s, raised to 60 s
        {2000000000, Value(), 9600},                // 160 s
        {2000000000, Value(0), 9600},               // below 1: the default rate
        {2000000000, Value(QStringLiteral("fast")), 9600},
        {2000000000, Value(40), 4800},
        {0, Value(), 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Action::importTimeoutForSize(c.bytes, c.rate), c.ticks) << c.bytes << " " << c.rate.description().toStdString();
}

TEST_F(ActionServicesTest, KindsAreListedInTheEditorsOrderWhoeverRegistersFirst)
{
    QStringList known;
    // Kinds outside the fixed order, such as those a test registers, have no index to compare and
    // are left out.
    for (const Action::Kind& kind : Action::actionClasses())
        if (Action::registryOrder().contains(kind.name))
            known << kind.name;
    QStringList ordered = known;
    std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return Action::registryOrder().indexOf(a) < Action::registryOrder().indexOf(b);
    });
    EXPECT_EQ(known, ordered);
    // Reading position 0 this way gives an empty string for an empty list, so the check fails
    // instead of crashing.
    EXPECT_EQ(known.value(0), QStringLiteral("ignore"));
    EXPECT_EQ(Action::registryOrder().size(), 32);
}

TEST_F(ActionServicesTest, AnExistingItemThatCannotGoToTheTrashIsNeverReplaced)
{
    const QString file = write(QStringLiteral("w/a.txt"), "new");
    const QString existing = write(QStringLiteral("out/a.txt"), "old");
    // Setting the flag takes a privilege and a file system that supports it, so the test is
    // skipped rather than failed without them.
    if (!setImmutable(existing, true))
        GTEST_SKIP() << "the immutable flag cannot be set here";
    QString destination = path(QStringLiteral("out"));
    platform::Error error;
    const int result = Action::_processMoveCopyOptions(fileData(file, path(QStringLiteral("w"))), &destination, false,
                                                       Action::replaceExistingItem, Action::noFolderStructure, false,
                                                       &error);
    // An immutable file can be neither renamed nor deleted, so the flag has to go before anything
    // cleans up the folder.
    setImmutable(existing, false);
    EXPECT_EQ(result, Action::existingNotRecycled);
    EXPECT_EQ(read(existing), QByteArray("old"));
    EXPECT_EQ(read(file), QByteArray("new"));
}

TEST_F(ActionServicesTest, ALegacyMoveActionThrowsDuplicatesAway)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(std::make_shared<ComVantorel_FerloMoveAction>()), &error);
    ASSERT_FALSE(error.isSet());
    // The old single flag, as older rule files stored it beside the options.
    platform::Dictionary root = platform::PropertyList::read(data).toDictionary();
    const platform::Array objects = root.value(QStringLiteral("$objects")).toArray();
    // A keyed archive names its root object by an index into the object list, and that index finds
    // the dictionary to edit.
    const auto top = root.value(QStringLiteral("$top")).toDictionary().value(QStringLiteral("root")).toUid().index;
    // This relies on the dictionary being a handle on the same contents, not a copy: the flag set
    // here must be in the root when it is written out below.
    objects.at(static_cast<qsizetype>(top)).toDictionary().setValue(QStringLiteral("option"), true);
    const QByteArray legacy = platform::PropertyList::write(root, platform::PropertyListFormat::Binary);
    const auto decoded = platform::KeyedUnarchiver::unarchivedObject(legacy, {Action::archivedClassName()}, &error)
                             .as<ComVantorel_FerloMoveAction>();
    ASSERT_TRUE(decoded) << error.description.toStdString();
    EXPECT_TRUE(decoded->option());
    EXPECT_TRUE(decoded->options().value(Action::throwAwayDupesKey).toBool());
}

// A name taken between choosing it and using it: the plain transfer fails and
// keeps both items; the keep-both transfer takes the next free name.
TEST_F(ActionServicesTest, ATakenTargetIsNeverReplaced)
{
    const QString taken = write(QStringLiteral("out/a.txt"), "theirs");
    const FilePtr data = fileData(write(QStringLiteral("w/a.txt"), "mine"), path(QStringLiteral("w")));
    EXPECT_FALSE(Action::_completelyMoveFile(data, taken));
    EXPECT_TRUE(data->lastError().has_value());
    EXPECT_EQ(read(taken), QByteArray("theirs"));
    EXPECT_EQ(read(path(QStringLiteral("w/a.txt"))), QByteArray("mine"));

    // The target goes in as the wanted path and comes back as the one used: with "a.txt" taken, it
    // becomes "a 2.txt", and the file data follows it.
    QString target = taken;
    ASSERT_TRUE(Action::_completelyMoveFileToFreeName(data, &target));
    EXPECT_EQ(target, path(QStringLiteral("out/a 2.txt")));
    EXPECT_EQ(data->path(), target);
    EXPECT_EQ(read(target), QByteArray("mine"));
    EXPECT_EQ(read(taken), QByteArray("theirs"));
}
