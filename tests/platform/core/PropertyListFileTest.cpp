#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListFile.h"
#include "platform/core/PropertyListXmlFastReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

namespace {

// Records enough for several windows of the reader, with a key spelled
// with a reference and a string beyond the ASCII range.
Value manyRecords(int count)
{
    std::vector<Value> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records.push_back(Dictionary{{QStringLiteral("path"), QStringLiteral("/home/user/Dokumente/Käse %1.pdf").arg(i)},
                                     {QStringLiteral("a & b"), qint64(i) * 7},
                                     {QStringLiteral("added"), Date(7e8 + i)},
                                     {QStringLiteral("polls"), i % 3 == 0},
                                     {QStringLiteral("nested"), Array{Value(i / 4.0), Value(QByteArray("\x01\x02"))}}});
    return Array(std::move(records));
}

class PropertyListFileTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = folder_.filePath(QStringLiteral("list-%1.plist").arg(++files_));
        EXPECT_TRUE(AtomicFile::write(path, bytes));
        return path;
    }

    QTemporaryDir folder_;
    int files_ = 0;
};

} // namespace

// Whatever way the file is read (windowed, or whole after the fast reader
// gave up), the answer is what PropertyList::read answers for its bytes.
TEST_F(PropertyListFileTest, ReadsWhatTheBytesHold)
{
    const Value records = manyRecords(15000); // several read-ahead windows of text
    const QByteArray xml = PropertyList::write(records, PropertyListFormat::Xml);
    ASSERT_GT(xml.size(), 3 * PropertyListXmlFastReader::reachedStep);
    const QByteArray huge = PropertyList::write(
        Array{Value(QString(5 * PropertyListXmlFastReader::reachedStep, u'x')), Value(1)}, PropertyListFormat::Xml);
    QByteArray cdata = PropertyList::write(Dictionary{{QStringLiteral("k"), QStringLiteral("v")}},
                                           PropertyListFormat::Xml);
    cdata.replace("<string>v</string>", "<string><![CDATA[v]]></string>");
    const QByteArray inputs[] = {
        xml,
        PropertyList::write(records, PropertyListFormat::Binary),
        huge,  // one element longer than the read-ahead: read whole
        cdata, // beyond the fast reader
    };
    for (const QByteArray& bytes : inputs) {
        Error error;
        const Value read = PropertyListFile::read(write(bytes), qint64(1) << 30, &error);
        EXPECT_FALSE(error.isSet()) << error.toString().toStdString();
        EXPECT_TRUE(read.isEqual(PropertyList::read(bytes)));
    }
    EXPECT_TRUE(PropertyListFile::read(write(xml), qint64(1) << 30, nullptr, 1).isEqual(records)); // room to grow
}

TEST_F(PropertyListFileTest, AnswersTheErrorsOfTheFileOrOfTheList)
{
    const QByteArray xml = PropertyList::write(manyRecords(3000), PropertyListFormat::Xml);
    struct Case {
        QString path;
        const char* domain;
        long long code;
    };
    const Case cases[] = {
        {folder_.filePath(QStringLiteral("missing.plist")), "NSPOSIXErrorDomain", ENOENT},
        {folder_.path(), "NSPOSIXErrorDomain", EISDIR},
        {write(xml.left(xml.size() - 10)), "PropertyList", 2}, // cut short
        {write(QByteArray(xml).replace("<integer>", "<integr>")), "PropertyList", 2},
        {write(QByteArray()), "PropertyList", 2},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_TRUE(PropertyListFile::read(c.path, qint64(1) << 30, &error).isNull());
        EXPECT_EQ(error.domain, QLatin1String(c.domain)) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
    }
    Error error;
    EXPECT_TRUE(PropertyListFile::read(write(xml), 1000, &error).isNull());
    EXPECT_EQ(error.code, EFBIG);
}
