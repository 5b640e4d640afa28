/*
 * Checks one offered item by itself: its sort order, the strings it shows, what a copy or an
 * archive carries over, and which wire dictionaries become an entry. Entries come from the
 * constructor, the shared-pointer factory or fromWire(), and are then read back through their
 * accessors. The display test writes a file into the fixture's home folder; the other tests name
 * paths without creating them.
 */
#include "model/engine/AppSweepEntry.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Entry = ComVantorel_FerloAppSweepEntry;

class AppSweepEntryTest : public SystemInfoFixture {};

TEST_F(AppSweepEntryTest, SortsByPathWithUpperCaseBeforeLowerCase)
{
    // The input is the reverse of the expected order, and the job differs in type from the two
    // files yet comes first, so the path decides: 'R' (0x52) sorts before 'r' (0x72).
    QList<FerloAppSweepEntryPtr> entries{Entry::appSweepEntryWithPath("/h/writer", Entry::File),
                                         Entry::appSweepEntryWithPath("/h/Writer", Entry::File),
                                         Entry::appSweepEntryWithPath("/h/WRITER", Entry::LaunchdJob)};
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    EXPECT_EQ(entries.at(0)->path(), "/h/WRITER");
    EXPECT_EQ(entries.at(1)->path(), "/h/Writer");
    EXPECT_EQ(entries.at(2)->path(), "/h/writer");
}

TEST_F(AppSweepEntryTest, ShowsLoginItemsAndSizes)
{
    ASSERT_TRUE(writeFile(home + "/.config/writer/settings.conf", "12345"));
    const Entry folder(home + "/.config/writer", Entry::File);
    const Entry login(home + "/.config/autostart/writer.desktop", Entry::LoginItem);
    // Neither this path nor the login item is created here, yet the login item gives an empty size
    // and this one a dash. The folder's "5" is the five bytes of the file inside it.
    const Entry gone(home + "/.config/nothing-here", Entry::File);

    EXPECT_EQ(folder.displaySize(), "5");
    EXPECT_EQ(login.displaySize(), "");
    EXPECT_EQ(gone.displaySize(), "-");
    EXPECT_EQ(login.displayPath(), QStringLiteral("Login Items \u25B8 writer.desktop"));
    EXPECT_EQ(folder.displayPath(), "~/.config/writer");
    EXPECT_EQ(folder.description(), folder.displayPath());
    EXPECT_EQ(folder.displayName(), "writer");
    EXPECT_EQ(folder.icon(), "folder");
    EXPECT_EQ(login.icon(), "user-identity");
}

TEST_F(AppSweepEntryTest, CopiesAndArchivesPathAndTypeButNeverTheChoice)
{
    Entry::registerClass();
    auto entry = Entry::appSweepEntryWithPath("/home/u/.config/systemd/user/writer.service", Entry::LaunchdJob);
    // Set to true so that the false read from the copy and from the decoded entry proves the
    // choice was left behind. isEqual() holds between the two all the same, so it ignores the
    // choice.
    entry->setDoUninstall(true);

    const auto copy = std::dynamic_pointer_cast<Entry>(entry->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*entry));
    EXPECT_FALSE(copy->doUninstall());

    platform::Error error;
    const QByteArray archive = platform::KeyedArchiver::archivedData(platform::Value(entry), &error);
    ASSERT_FALSE(archive.isEmpty()) << error.toString().toStdString();
    const auto decoded =
        platform::KeyedUnarchiver::unarchivedObject(archive, {Entry::archivedClassName()}, &error).as<Entry>();
    ASSERT_TRUE(decoded) << error.toString().toStdString();
    EXPECT_EQ(decoded->path(), entry->path());
    EXPECT_EQ(decoded->type(), Entry::LaunchdJob);
    EXPECT_FALSE(decoded->doUninstall());
}

TEST_F(AppSweepEntryTest, RefusesWireEntriesThatAreNotAbsolutePathsOfAKnownType)
{
    struct Case {
        const char* what;
        platform::Dictionary wire;
        bool accepted;
    };
    // Types 3 and -1 lie outside the accepted range, and the text "0" is not converted to a
    // number. The too-long path is a slash plus maxPathLength letters, one over the limit. The NUL
    // is added as a QChar because a C string would end there.
    const QList<Case> cases{
        {"file", {{"path", "/home/u/.cache/writer"}, {"type", 0}}, true},
        {"job, unsuggested", {{"path", "/home/u/x.service"}, {"type", 2}, {"suggested", false}}, true},
        {"relative path", {{"path", "../etc/passwd"}, {"type", 0}}, false},
        {"empty path", {{"path", ""}, {"type", 0}}, false},
        {"NUL in path", {{"path", QString("/a") + QChar(0) + "b"}, {"type", 0}}, false},
        {"too long", {{"path", "/" + QString(Entry::maxPathLength, 'a')}, {"type", 0}}, false},
        {"unknown type", {{"path", "/a"}, {"type", 3}}, false},
        {"negative type", {{"path", "/a"}, {"type", -1}}, false},
        {"type as text", {{"path", "/a"}, {"type", "0"}}, false},
        {"no type", {{"path", "/a"}}, false},
    };
    for (const Case& c : cases) {
        platform::Error error;
        const FerloAppSweepEntryPtr entry = Entry::fromWire(c.wire, &error);
        EXPECT_EQ(entry != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_TRUE(error.isSet()) << c.what;
        }
    }
    // The error argument may be left out. An entry that is not suggested also starts with
    // doUninstall() false.
    const FerloAppSweepEntryPtr unsuggested =
        Entry::fromWire({{"path", "/home/u/x.service"}, {"type", 2}, {"suggested", false}});
    ASSERT_TRUE(unsuggested);
    EXPECT_FALSE(unsuggested->suggested());
    EXPECT_FALSE(unsuggested->doUninstall());
}

} // namespace
