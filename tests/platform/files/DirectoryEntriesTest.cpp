/*
 * Checks that DirectoryEntries gives a folder's names in the order of their raw bytes, both as a
 * packed list and as a plain one. The ordering tests make real files through NamedFiles, open the
 * folder and pass the descriptor to the listing, then compare the result with an order written out
 * by hand or made by std::sort. The descriptor stays the test's own, to close after the listing.
 * The last test covers an empty folder and a descriptor that cannot be read.
 */
#include "platform/files/DirectoryEntries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using platform::DirectoryEntries;
using platform::DirectoryNameList;

namespace {

QList<QByteArray> namesOf(const DirectoryNameList& list)
{
    QList<QByteArray> names;
    for (qsizetype i = 0; i < list.size(); ++i)
        names.append(list.at(i));
    return names;
}

// Empty files of the given names (UTF-8 or not) in a folder of their own,
// removed by their bytes at the end: QTemporaryDir cannot remove a name that
// is no UTF-8.
class NamedFiles {
public:
    explicit NamedFiles(const QList<QByteArray>& names) : names_(names), root_(QFile::encodeName(home_.path()))
    {
        for (const QByteArray& name : names_) {
            const int fd = ::open((root_ + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            // One failed open leaves made_ false for good while the loop goes on. A constructor
            // cannot use ASSERT, so the test asks isValid() instead.
            made_ = made_ && fd >= 0;
            if (fd >= 0)
                ::close(fd);
        }
    }
    // This body runs before the members are destroyed, so the folder is already empty when home_
    // removes it.
    ~NamedFiles()
    {
        for (const QByteArray& name : names_)
            ::unlink((root_ + '/' + name).constData());
    }
    NamedFiles(const NamedFiles&) = delete;
    NamedFiles& operator=(const NamedFiles&) = delete;

    bool isValid() const { return home_.isValid() && made_; }
    QString path() const { return home_.path(); }
    // A descriptor of the folder, for the caller to close.
    int open() const { return ::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

private:
    // Must stay declared before root_: members are built in this order, and root_ is encoded from
    // the path of home_.
    QTemporaryDir home_;
    QList<QByteArray> names_;
    QByteArray root_;
    bool made_ = true;
};

TEST(DirectoryEntriesTest, PackedListingHoldsTheNamesInByteOrder)
{
    // Upper before lower case, a prefix before its longer names, bytes of
    // 0x80 and above (UTF-8 or not) after all ASCII.
    const NamedFiles files({"b", "caf\xe9", "a", "ab", "Zeta", "\xc3\xa9t\xc3\xa9", ".hidden", "a b"});
    ASSERT_TRUE(files.isValid());
    const int dir = files.open();
    ASSERT_GE(dir, 0);
    platform::Error error;
    const std::optional<DirectoryNameList> packed = DirectoryEntries::listPacked(dir, files.path(), &error);
    // Reads the same descriptor a second time, so the first listing must not leave it in a state
    // where the second misses names.
    const std::optional<QList<QByteArray>> plain = DirectoryEntries::list(dir, files.path(), &error);
    ::close(dir);
    // Asserted after the close, because a failing ASSERT returns at once and would leave the
    // descriptor open.
    ASSERT_TRUE(packed && plain);
    // The first bytes decide most places: '.' is 0x2e, 'Z' 0x5a, 'a' 0x61 and 0xc3 comes last. "a
    // b" precedes "ab" because a space is 0x20 and 'b' is 0x62.
    const QList<QByteArray> expected = {".hidden", "Zeta", "a", "a b", "ab", "b", "caf\xe9", "\xc3\xa9t\xc3\xa9"};
    EXPECT_EQ(namesOf(*packed), expected);
    EXPECT_EQ(*plain, expected);
}

// The packed listing orders names as a plain sort of their bytes does,
// whatever beginning they share.
TEST(DirectoryEntriesTest, PackedListingOrdersAsAPlainSortOfTheBytes)
{
    // Gives count distinct names in shuffled order. 7919 shares no factor with 300, so i * 7919 %
    // 300 takes each value once: i = 299 gives 181 and i = 298 gives 62. A count that is a
    // multiple of 7919 would repeat names.
    const auto numbered = [](const char* pattern, int count) {
        QList<QByteArray> names;
        for (int i = count; i-- > 0;)
            names.append(QByteArray(pattern).replace("%", QByteArray::number(i * 7919 % count).rightJustified(6, '0')));
        return names;
    };
    // The literal "a\x80" "b" is split because b is a hex digit and would otherwise be read as
    // part of the escape.
    const struct {
        const char* what;
        QList<QByteArray> names;
    } rows[] = {
        {"one name", {"only"}},
        {"a long shared beginning", numbered("file-%.txt", 300)},
        {"names that differ only past eight bytes", {"prefix-aaaaaaaa-2", "prefix-aaaaaaaa-10", "prefix-aaaaaaaa-1",
                                                    "prefix-aaaaaaaa", "prefix-aaaaaaab", "prefix-aaaaaaa"}},
        {"a name that is the shared beginning", {"IMG", "IMG_0002.JPG", "IMG_0001.JPG", "IMG_0001.JPG~"}},
        {"names of eight bytes past the beginning", {"x12345678", "x1234567", "x123456789", "x12345679"}},
        {"bytes of 0x80 and above", {"a\xff", "a\x80" "b", "a\x7f", "a\xc3\xa9", "a", "ab"}},
        {"nothing shared", {"zeta", "Alpha", "~tilde", "0zero", " space", "alpha"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const NamedFiles files(row.names);
        ASSERT_TRUE(files.isValid());
        const int dir = files.open();
        ASSERT_GE(dir, 0);
        platform::Error error;
        const std::optional<DirectoryNameList> packed = DirectoryEntries::listPacked(dir, files.path(), &error);
        ::close(dir);
        ASSERT_TRUE(packed);
        QList<QByteArray> expected = row.names;
        // QByteArray compares bytes as unsigned and puts a prefix first, so the row of high bytes
        // becomes a, ab, a\x7f, a\x80b, a\xc3\xa9, a\xff.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesOf(*packed), expected);
        for (qsizetype i = 0; i < packed->size(); ++i)
            EXPECT_EQ(QByteArray(packed->view(i).data(), qsizetype(packed->view(i).size())), packed->at(i));
    }
}

TEST(DirectoryEntriesTest, PackedListingOfAnEmptyOrUnreadableFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int dir = ::open(QFile::encodeName(home.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    platform::Error error;
    const std::optional<DirectoryNameList> empty = DirectoryEntries::listPacked(dir, home.path(), &error);
    ::close(dir);
    // An empty folder is a success with an empty list; an optional without a value is kept for
    // failure.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    EXPECT_FALSE(DirectoryEntries::listPacked(-1, QStringLiteral("/nowhere"), &error));
    EXPECT_FALSE(error.description.isEmpty());
}

} // namespace
