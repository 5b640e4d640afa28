#include "platform/files/ContentComparison.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

using platform::ContentComparison;
using platform::Error;

namespace {

class ContentComparisonTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray at(const QByteArray& name) const { return dir.nativePath(name); }
    void folder(const QByteArray& name) { ASSERT_EQ(::mkdir(at(name).constData(), 0755), 0); }
    void file(const QByteArray& name, const QByteArray& data) { filetest::writeFile(at(name), data); }
    void link(const QByteArray& name, const char* target) { ASSERT_EQ(::symlink(target, at(name).constData()), 0); }
    std::optional<bool> compare(const QByteArray& a, const QByteArray& b, Error* error)
    {
        return ContentComparison::contentsEqual(QFile::decodeName(at(a)), QFile::decodeName(at(b)), error);
    }

    filetest::TemporaryFolder dir;
};

TEST_F(ContentComparisonTest, ComparesTypesSizesBytesAndTrees)
{
    const QByteArray large(2 * 1024 * 1024 + 3, 'q');
    QByteArray largeChangedAtEnd = large;
    largeChangedAtEnd[largeChangedAtEnd.size() - 1] = 'r';
    file("text", "same");
    file("text copy", "same");
    file("other", "diff");
    file("longer", "same!");
    file("empty", "");
    file("empty copy", "");
    file("large", large);
    file("large copy", large);
    file("large changed", largeChangedAtEnd);
    ASSERT_EQ(::link(at("text").constData(), at("hard link").constData()), 0);
    link("link", "text");
    link("link copy", "text");
    link("link elsewhere", "other");
    link("link to copy", "text copy");
    folder("tree");
    file("tree/a", "A");
    folder("tree/sub");
    file("tree/sub/" + filetest::latin1Name(), "B");
    folder("tree copy");
    file("tree copy/a", "A");
    folder("tree copy/sub");
    file("tree copy/sub/" + filetest::latin1Name(), "B");
    folder("tree changed deep");
    file("tree changed deep/a", "A");
    folder("tree changed deep/sub");
    file("tree changed deep/sub/" + filetest::latin1Name(), "C");
    folder("tree renamed entry");
    file("tree renamed entry/a", "A");
    folder("tree renamed entry/sub");
    file("tree renamed entry/sub/other", "B");
    folder("tree extra hidden");
    file("tree extra hidden/a", "A");
    folder("tree extra hidden/sub");
    file("tree extra hidden/sub/" + filetest::latin1Name(), "B");
    file("tree extra hidden/.hidden", "");
    folder("empty folder");
    folder("empty folder copy");
    ASSERT_EQ(::chmod(at("text copy").constData(), 0600), 0);
    ASSERT_EQ(::setxattr(at("text copy").constData(), "user.xdg.tags", "x", 1, 0), 0);

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"text", "text copy", true},      // permissions and attributes do not count
        {"text", "text", true},
        {"text", "hard link", true},
        {"text", "other", false},
        {"text", "longer", false},
        {"empty", "empty copy", true},
        {"large", "large copy", true},
        {"large", "large changed", false},
        {"link", "link copy", true},
        {"link", "link elsewhere", false},
        {"link", "link to copy", false},  // targets compared as text, never followed
        {"link", "text", false},          // a link is not its target
        {"text", "tree", false},
        {"tree", "tree copy", true},
        {"tree", "tree changed deep", false},
        {"tree", "tree renamed entry", false},
        {"tree", "tree extra hidden", false},
        {"empty folder", "empty folder copy", true},
        {"empty folder", "tree", false},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_EQ(compare(c.a, c.b, &error), c.equal) << c.a << " / " << c.b << ": " << qPrintable(error.toString());
        EXPECT_EQ(compare(c.b, c.a, &error), c.equal) << c.b << " / " << c.a;
    }
}

TEST_F(ContentComparisonTest, ItemsThatCannotBeComparedGiveErrors)
{
    ASSERT_EQ(::mkfifo(at("fifo").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(at("fifo 2").constData(), 0600), 0);
    file("text", "x");
    Error error;
    EXPECT_FALSE(compare("fifo", "fifo 2", &error).has_value());
    EXPECT_EQ(error.code, ENOTSUP);
    Error missing;
    EXPECT_FALSE(compare("text", "missing", &missing).has_value());
    EXPECT_EQ(missing.code, ENOENT);
}

} // namespace
