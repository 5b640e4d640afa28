/*
 * Tests how tags become text and how annotations are kept on a file. TagList joins tags with
 * commas and splits them again; FileAnnotations keeps tags, comment, addresses and label in user
 * attributes. The tests write through FileAnnotations and read the raw attribute through
 * ExtendedAttributes, so the stored form is fixed as well as the round trip. What is absent reads
 * as an empty list, empty text or label 0, and setting that same value removes the attribute.
 */
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileAnnotations.h"
#include "platform/files/TagList.h"

#include "FileTestHelpers.h"


#include <gtest/gtest.h>

using platform::Error;
using platform::ExtendedAttributes;
using platform::FileAnnotations;
using platform::TagList;

namespace {

// A row is checked in both directions, so text must be exactly what encode() writes for tags. Text
// that can be read but is not written that way belongs in the lenient test.
struct TagCase {
    const char* title;
    QStringList tags;
    QByteArray text;
};

TEST(TagListTest, EncodesAndDecodesWithEscapedCommas)
{
    // A backslash is doubled only before a comma, before another backslash or at a tag's end. The
    // tag a\,b becomes a\\\,b: two for the backslash, then the escaped comma. In a\\b the first is
    // doubled and the second, before a letter, is not, which makes three.
    const TagCase cases[] = {
        {"plain", {QStringLiteral("Red"), QStringLiteral("Work")}, "Red,Work"},
        {"comma inside a tag", {QStringLiteral("a,b"), QStringLiteral("c")}, "a\\,b,c"},
        // Other programs write a backslash as it is; only one that would
        // start an escape of ours is doubled.
        {"backslash inside a tag", {QStringLiteral("C:\\dir")}, "C:\\dir"},
        {"backslash ending a tag", {QStringLiteral("x\\"), QStringLiteral("y")}, "x\\\\,y"},
        {"backslash ending the last tag", {QStringLiteral("y"), QStringLiteral("x\\")}, "y,x\\\\"},
        {"backslash before a comma", {QStringLiteral("a\\,b")}, "a\\\\\\,b"},
        {"two backslashes", {QStringLiteral("a\\\\b")}, "a\\\\\\b"},
        {"backslash before a letter", {QStringLiteral("\\n\\t")}, "\\n\\t"},
        {"spaces are kept", {QStringLiteral(" spaced tag ")}, " spaced tag "},
        {"unicode", {QStringLiteral("Ärger"), QStringLiteral("日本")}, "\xc3\x84rger,\xe6\x97\xa5\xe6\x9c\xac"},
        {"repeats are kept", {QStringLiteral("a"), QStringLiteral("a")}, "a,a"},
        {"no tags", {}, ""},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TagList::encode(c.tags), c.text);
        EXPECT_EQ(TagList::decode(c.text), c.tags);
    }
}

TEST(TagListTest, ReadsListsOfOtherWritersLeniently)
{
    // Empty pieces between or after commas are dropped, so four pieces give two tags.
    EXPECT_EQ(TagList::decode("a,,b,"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A last backslash has nothing to escape and stays part of the tag.
    EXPECT_EQ(TagList::decode("end\\"), QStringList{QStringLiteral("end\\")});
    // Only "\," and "\\" are escapes: any other backslash is kept as it is.
    EXPECT_EQ(TagList::decode("C:\\dir,D:\\x\\y"),
              (QStringList{QStringLiteral("C:\\dir"), QStringLiteral("D:\\x\\y")}));
    // Both rules in one tag: \b is no escape and keeps its backslash, while \, turns into a plain
    // comma and does not split.
    EXPECT_EQ(TagList::decode("a\\b\\,c"), QStringList{QStringLiteral("a\\b,c")});
    EXPECT_EQ(TagList::decode(","), QStringList());
    // Empty tags are left out when writing, since decode() would drop them anyway.
    EXPECT_EQ(TagList::encode({QString(), QStringLiteral("x"), QString()}), QByteArray("x"));
}

class FileAnnotationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("file.txt"));
        filetest::writeFile(file, "contents");
    }

    filetest::TemporaryFolder dir;
    QString file;
};

TEST_F(FileAnnotationsTest, TagsRoundTripThroughTheXdgAttribute)
{
    Error error;
    EXPECT_EQ(FileAnnotations::tags(file, &error), QStringList());
    const QStringList tags{QStringLiteral("Invoices, 2023"), QStringLiteral("Blue")};
    ASSERT_TRUE(FileAnnotations::setTags(file, tags, &error)) << qPrintable(error.toString());
    // The comma inside the first tag is escaped, its space is kept, and the bare comma separates
    // the two tags.
    EXPECT_EQ(ExtendedAttributes::value(file, "user.xdg.tags", &error), QByteArray("Invoices\\, 2023,Blue"));
    EXPECT_EQ(FileAnnotations::tags(file, &error), tags);

    ASSERT_TRUE(FileAnnotations::setTags(file, {}, &error));
    // An empty list removes the attribute; a stored empty value would still be found here.
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.xdg.tags", &error));
    EXPECT_TRUE(FileAnnotations::setTags(file, {}, &error)) << "removing absent tags is no error";
}

TEST_F(FileAnnotationsTest, TextAttributesRoundTripAndEmptyRemoves)
{
    using Getter = std::optional<QString> (*)(const QString&, Error*);
    using Setter = bool (*)(const QString&, const QString&, Error*);
    // Plain function pointers let three pairs of functions share one test. They need exactly these
    // signatures: a further parameter, even one with a default, would stop this from compiling.
    struct TextCase {
        const char* attribute;
        Getter get;
        Setter set;
    };
    const TextCase cases[] = {
        {"user.xdg.comment", FileAnnotations::comment, FileAnnotations::setComment},
        {"user.xdg.origin.url", FileAnnotations::originUrl, FileAnnotations::setOriginUrl},
        {"user.xdg.referrer.url", FileAnnotations::referrerUrl, FileAnnotations::setReferrerUrl},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        Error error;
        EXPECT_EQ(c.get(file, &error), QString());
        // Holds a comma and letters outside ASCII, because these attributes are stored as plain
        // UTF-8 without the escaping that tags get.
        const QString text = QStringLiteral("Grüße, https://example.org/a?b=1");
        ASSERT_TRUE(c.set(file, text, &error)) << qPrintable(error.toString());
        EXPECT_EQ(ExtendedAttributes::value(file, c.attribute, &error), text.toUtf8());
        EXPECT_EQ(c.get(file, &error), text);
        ASSERT_TRUE(c.set(file, QString(), &error));
        EXPECT_FALSE(ExtendedAttributes::value(file, c.attribute, &error));
    }
}

TEST_F(FileAnnotationsTest, LabelsAreNumbersFromZeroToSeven)
{
    Error error;
    // 0 means no label, so an absent attribute reads as 0 and setting 0 below removes it.
    EXPECT_EQ(FileAnnotations::label(file, &error), 0);
    ASSERT_TRUE(FileAnnotations::setLabel(file, 6, &error));
    EXPECT_EQ(ExtendedAttributes::value(file, "user.ferlo.label", &error), QByteArray("6"));
    EXPECT_EQ(FileAnnotations::label(file, &error), 6);
    ASSERT_TRUE(FileAnnotations::setLabel(file, 0, &error));
    EXPECT_FALSE(ExtendedAttributes::value(file, "user.ferlo.label", &error));

    Error rangeError;
    // 8 and -1 lie just outside the range on either side; both are refused, not clamped.
    EXPECT_FALSE(FileAnnotations::setLabel(file, 8, &rangeError));
    EXPECT_FALSE(FileAnnotations::setLabel(file, -1, &rangeError));
    EXPECT_TRUE(rangeError.isSet());

    // Written past setLabel(), as another program could do: too large, no number, and negative.
    // Reading must fail, as a fallback to 0 would pass for a file without a label.
    for (const QByteArray& stored : {QByteArray("9"), QByteArray("red"), QByteArray("-2")}) {
        ASSERT_TRUE(ExtendedAttributes::setValue(file, "user.ferlo.label", stored, &error));
        Error readError;
        EXPECT_FALSE(FileAnnotations::label(file, &readError)) << stored.constData();
        EXPECT_TRUE(readError.description.contains(QStringLiteral("not a number from 0 to 7")));
    }
}

TEST_F(FileAnnotationsTest, LinksAreAnnotatedThemselvesNeverTheirTargets)
{
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink("file.txt", filetest::native(link).constData()), 0);
    Error error;
    ASSERT_TRUE(FileAnnotations::setTags(file, {QStringLiteral("target tag")}, &error));
    // The link itself is read and has no tags, although its target was just given one.
    EXPECT_EQ(FileAnnotations::tags(link, &error), QStringList());

    Error setError;
    EXPECT_FALSE(FileAnnotations::setComment(link, QStringLiteral("note"), &setError));
    EXPECT_TRUE(setError.isSet());
    // The failed write on the link must leave the target without a comment.
    EXPECT_EQ(FileAnnotations::comment(file, &error), QString());
}

TEST_F(FileAnnotationsTest, FileSystemsWithoutAttributesHaveNoAnnotations)
{
    const QString procFile = QStringLiteral("/proc/self/status");
    Error error;
    EXPECT_EQ(FileAnnotations::tags(procFile, &error), QStringList());
    // Reading treats missing support as having no tags and sets no error, but writing must fail,
    // or the tags would be lost unnoticed.
    EXPECT_FALSE(error.isSet());
    EXPECT_FALSE(FileAnnotations::setTags(procFile, {QStringLiteral("x")}, &error));
    EXPECT_TRUE(ExtendedAttributes::isUnsupported(error));
}

} // namespace
