/*
 * Checks which paths are admitted as samples for a folder, first through the call taking a folder
 * path, a smart flag and a list of files, then through the overload taking a folder object. Both
 * tests share one fixture, whose SetUp builds the same tree of empty files in a new temporary
 * directory before each run, so the paths under test name entries that exist on disk.
 */
#include "pane/editor/SampleFileScope.h"

#include "model/files/Folder.h"
#include "model/files/Registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct ScopeCase {
    const char* name;
    bool smart;
    const char* path; // relative to the fixture
    bool admitted;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ScopeCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const ScopeCase& scopeCase, std::ostream* out)
{
    *out << scopeCase.name;
}

// A folder "Inbox" with a file, a sibling "InboxOld", a link to the file,
// and a smart folder listing "Inbox/a.txt".
class SampleFileScopeTest : public ::testing::TestWithParam<ScopeCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // "Inbox" and "inbox" must be two directories, so the letter case rows need a
        // case-sensitive file system.
        for (const char* dir : {"Inbox/sub", "InboxOld", "inbox"})
            QDir().mkpath(root.filePath(QString::fromUtf8(dir)));
        for (const char* file : {"Inbox/a.txt", "Inbox/sub/b.txt", "InboxOld/a.txt", "inbox/a.txt"}) {
            QFile out(root.filePath(QString::fromUtf8(file)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(root.filePath("Inbox/a.txt"), root.filePath("link.txt")));
    }

    QTemporaryDir root;
};

TEST_P(SampleFileScopeTest, OnlyItemsOfTheFolderArePreviewed)
{
    // The list is passed in the plain rows too. "Inbox/sub/b.txt" is not on it, yet is expected to
    // be admitted with smart false and refused with smart true.
    const bool admitted = ComVantorel_FerloSampleFileScope::admits(
        root.filePath("Inbox"), GetParam().smart, {root.filePath("Inbox/a.txt")},
        root.filePath(QString::fromUtf8(GetParam().path)));
    EXPECT_EQ(admitted, GetParam().admitted);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SampleFileScopeTest,
    ::testing::Values(ScopeCase{"ItemInside", false, "Inbox/a.txt", true},
                      ScopeCase{"ItemDeeper", false, "Inbox/sub/b.txt", true},
                      ScopeCase{"FolderItself", false, "Inbox", false},
                      ScopeCase{"SiblingSharingThePrefix", false, "InboxOld/a.txt", false},
                      ScopeCase{"OtherLetterCase", false, "inbox/a.txt", false},
                      ScopeCase{"LinkIntoTheFolder", false, "link.txt", true},
                      ScopeCase{"SmartListedItem", true, "Inbox/a.txt", true},
                      ScopeCase{"SmartItemThroughLink", true, "link.txt", true},
                      ScopeCase{"SmartOtherLetterCase", true, "inbox/a.txt", false},
                      ScopeCase{"SmartUnlistedItem", true, "Inbox/sub/b.txt", false}),
    [](const ::testing::TestParamInfo<ScopeCase>& info) { return info.param.name; });

// Runs once, outside the instantiated rows, so GetParam must not be called here.
TEST_F(SampleFileScopeTest, AConcreteFolderAdmitsWhatLiesInside)
{
    ferloRegisterFileModelClasses();
    const auto folder = ComVantorel_FerloFolder::folderWithPath(root.filePath("Inbox"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(ComVantorel_FerloSampleFileScope::admits(*folder, {}, root.filePath("Inbox/sub/b.txt")));
    EXPECT_FALSE(ComVantorel_FerloSampleFileScope::admits(*folder, {}, root.filePath("inbox/a.txt")));
    ComVantorel_FerloFolder::clearRegistry();
}

} // namespace
