/*
 * Runs ExtendedAttributes against the real file system: attributes are set, read, listed and
 * removed on a small file that SetUp makes anew for each test. A call that fails returns false or
 * an empty optional and fills an Error, which isMissing() and isUnsupported() then sort into an
 * absent attribute and a file system that keeps none. Further tests fix the size bound, the
 * treatment of links, and the agreement between paths, native paths and descriptors. The temporary
 * folder has to lie on a volume with user attributes, or the asserted writes fail.
 */
#include "platform/files/ExtendedAttributes.h"

#include "FileTestHelpers.h"


#include <gtest/gtest.h>

#include <cerrno>

using platform::Error;
using platform::ExtendedAttributes;

namespace {

class ExtendedAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that was not made.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("file.txt"));
        filetest::writeFile(file, "contents");
    }

    filetest::TemporaryFolder dir;
    QString file;
};

TEST_F(ExtendedAttributesTest, ValuesRoundTripAndAreListedAndRemoved)
{
    Error error;
    // The length is given because the value starts with a NUL. Three escaped bytes, 15 of text and
    // the literal's closing NUL make 19, so the value also ends in a NUL.
    const QByteArray binary("\0\x01\xff value with NUL", 19);
    ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.first", binary, &error)) << qPrintable(error.toString());
    ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.empty", QByteArray(), &error));

    EXPECT_EQ(ExtendedAttributes::value(file, "user.first", &error), binary);
    // The optional must hold a value here: an attribute that exists with no bytes differs from a
    // missing one, which would give no value and fail this comparison.
    EXPECT_EQ(ExtendedAttributes::value(file, "user.empty", &error), QByteArray());
    const auto names = ExtendedAttributes::names(file, &error);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains("user.first"));
    EXPECT_TRUE(names->contains("user.empty"));

    ASSERT_TRUE(ExtendedAttributes::remove(file, "user.first", &error));
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.first", &error));
    EXPECT_TRUE(ExtendedAttributes::isMissing(error));
}

TEST_F(ExtendedAttributesTest, MissingAttributeIsAClearError)
{
    Error error;
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.absent", &error));
    EXPECT_TRUE(ExtendedAttributes::isMissing(error));
    EXPECT_FALSE(ExtendedAttributes::isUnsupported(error));
    // ENODATA is the Linux code for an absent attribute. The text must name both the attribute and
    // the file, since the code alone tells neither.
    EXPECT_EQ(error.code, ENODATA);
    EXPECT_TRUE(error.description.contains(QStringLiteral("user.absent")));
    EXPECT_TRUE(error.description.contains(file));

    Error removeError;
    EXPECT_FALSE(ExtendedAttributes::remove(file, "user.absent", &removeError));
    EXPECT_TRUE(ExtendedAttributes::isMissing(removeError));
}

TEST_F(ExtendedAttributesTest, FileSystemWithoutAttributesIsAClearError)
{
    // procfs keeps no user attributes.
    const QString procFile = QStringLiteral("/proc/self/status");
    Error readError;
    EXPECT_FALSE(ExtendedAttributes::value(procFile, "user.any", &readError));
    // Must not count as missing, so that a caller can tell a file without the attribute from a
    // file system that cannot hold it.
    EXPECT_TRUE(ExtendedAttributes::isUnsupported(readError)) << qPrintable(readError.toString());
    EXPECT_TRUE(readError.description.contains(QStringLiteral("does not support extended attributes")));

    Error writeError;
    EXPECT_FALSE(ExtendedAttributes::setValue(procFile, "user.any", "x", &writeError));
    EXPECT_TRUE(ExtendedAttributes::isUnsupported(writeError));
}

TEST_F(ExtendedAttributesTest, ReadsAreBoundedBySize)
{
    Error error;
    // ext4 keeps values up to about one block.
    const QByteArray big(3000, 'x');
    ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.big", big, &error));
    // The bound is inclusive and never shortens a value: 3000 bytes fail with E2BIG under a bound
    // of 2999 and come back whole under 3000.
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.big", &error, ExtendedAttributes::Symlinks::Follow, 2999));
    EXPECT_EQ(error.code, E2BIG);
    EXPECT_EQ(ExtendedAttributes::value(file, "user.big", &error, ExtendedAttributes::Symlinks::Follow, 3000), big);
}

// The reader for annotations: what is not there reads as empty, without
// error; values short and long, and the bound, as value() gives them.
TEST_F(ExtendedAttributesTest, ValueOrEmptyReadsAbsenceAsEmpty)
{
    Error error;
    EXPECT_EQ(ExtendedAttributes::valueOrEmpty(file, "user.absent", &error), QByteArray());
    EXPECT_EQ(ExtendedAttributes::valueOrEmpty(QStringLiteral("/proc/self/status"), "user.any", &error), QByteArray());
    // Neither the absent attribute nor the file system without support may leave an error behind,
    // unlike with value().
    EXPECT_FALSE(error.isSet());

    const QByteArray small(100, 's');
    const QByteArray large(2500, 'l');
    ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.small", small, &error));
    ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.large", large, &error));
    EXPECT_EQ(ExtendedAttributes::valueOrEmpty(file, "user.small", &error), small);
    EXPECT_EQ(ExtendedAttributes::valueOrEmpty(file, "user.large", &error), large);
    // Only absence is softened to an empty value. 100 bytes under a bound of 99 are an error here
    // just as in value().
    EXPECT_FALSE(ExtendedAttributes::valueOrEmpty(file, "user.small", &error, ExtendedAttributes::Symlinks::Follow, 99));
    EXPECT_EQ(error.code, E2BIG);
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.small", &error, ExtendedAttributes::Symlinks::Follow, 99));
    EXPECT_EQ(error.code, E2BIG);

    // A file that does not exist is not an absent attribute: it gives no value and ENOENT, with
    // the path in the text.
    Error missing;
    EXPECT_FALSE(ExtendedAttributes::valueOrEmpty(dir.filePath(QStringLiteral("gone")), "user.any", &missing));
    EXPECT_EQ(missing.code, ENOENT);
    EXPECT_TRUE(missing.description.contains(QStringLiteral("gone")));
}

TEST_F(ExtendedAttributesTest, LongListsOfNamesAreListedWhole)
{
    Error error;
    // The prefix has 41 bytes, so the 30 names with one or two digits and a closing NUL each take
    // 10 * 43 + 20 * 44 = 1310 bytes. The kernel's list is longer than a buffer of 1024 would
    // hold.
    QList<QByteArray> written;
    for (int i = 0; i < 30; ++i) {
        written.append("user.a-rather-long-attribute-name-number-" + QByteArray::number(i));
        ASSERT_TRUE(ExtendedAttributes::setValue(file, written.last(), "x", &error)) << qPrintable(error.toString());
    }
    const auto names = ExtendedAttributes::names(file, &error);
    ASSERT_TRUE(names);
    for (const QByteArray& name : written)
        EXPECT_TRUE(names->contains(name)) << name.constData();
    // The kernel ends each name with a NUL, the last one too, so splitting the list must not yield
    // an empty name after it.
    EXPECT_FALSE(names->contains(QByteArray()));
}

TEST_F(ExtendedAttributesTest, LinksAreFollowedOrAddressedThemselves)
{
    const QString link = dir.filePath(QStringLiteral("link"));
    // The target is relative and resolves from the link's own folder.
    ASSERT_EQ(::symlink("file.txt", filetest::native(link).constData()), 0);
    Error error;

    // Without a Symlinks argument the link is followed, which the read from the file itself
    // proves.
    ASSERT_TRUE(ExtendedAttributes::setValue(link, "user.through", "target", &error));
    EXPECT_EQ(ExtendedAttributes::value(file, "user.through", &error), QByteArray("target"));

    // The link itself has no user attributes, and the kernel refuses them.
    EXPECT_FALSE(ExtendedAttributes::value(link, "user.through", &error, ExtendedAttributes::Symlinks::DoNotFollow));
    EXPECT_TRUE(ExtendedAttributes::isMissing(error));
    Error setError;
    EXPECT_FALSE(ExtendedAttributes::setValue(link, "user.own", "x", &setError,
                                              ExtendedAttributes::Symlinks::DoNotFollow));
    // Linux refuses user attributes on a symbolic link with EPERM, which reads like a lack of
    // rights; the text has to give the real reason.
    EXPECT_EQ(setError.code, EPERM);
    EXPECT_TRUE(setError.description.contains(QStringLiteral("only allowed on regular files and folders")));
    // The refused write must not have landed on the target instead.
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.own", &error));
}

TEST_F(ExtendedAttributesTest, DescriptorsAndNativePathsReachTheSameAttributes)
{
    // The path stays a QByteArray from the file's creation to the last read, so no conversion to
    // QString and back can change its bytes.
    const QByteArray latin1 = filetest::native(dir.path()) + '/' + filetest::latin1Name();
    filetest::writeFile(latin1, "x");
    Error error;
    ASSERT_TRUE(ExtendedAttributes::nativeSetValue(latin1, "user.name", "latin1", &error,
                                                   ExtendedAttributes::Symlinks::DoNotFollow));
    const int fd = ::open(latin1.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ExtendedAttributes::value(fd, "user.name", QStringLiteral("latin1"), &error), QByteArray("latin1"));
    ASSERT_TRUE(ExtendedAttributes::setValue(fd, "user.other", "2", QStringLiteral("latin1"), &error));
    const auto names = ExtendedAttributes::names(fd, QStringLiteral("latin1"), &error);
    ::close(fd);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains("user.other"));
    // This value was written through the descriptor, so reading it by path shows that both reach
    // one file.
    EXPECT_EQ(ExtendedAttributes::nativeValue(latin1, "user.other", &error, ExtendedAttributes::Symlinks::Follow),
              QByteArray("2"));
}

} // namespace
