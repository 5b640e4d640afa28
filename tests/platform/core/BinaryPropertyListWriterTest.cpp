#include "platform/core/PropertyList.h"

#include "PropertyListTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <limits>
#include <optional>

using namespace platform;
using namespace platform::plisttest;

namespace {

QByteArray binary(const Value& v)
{
    Error error;
    const QByteArray bytes = PropertyList::write(v, PropertyListFormat::Binary, &error);
    EXPECT_FALSE(bytes.isEmpty()) << error.toString().toStdString();
    return bytes;
}

quint64 bigEndian(const QByteArray& bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<uchar>(bytes[at + i]);
    return value;
}

struct Trailer {
    int offsetSize = 0, referenceSize = 0;
    quint64 objectCount = 0, top = 0, tableOffset = 0;
};

Trailer trailerOf(const QByteArray& bytes)
{
    const qsizetype t = bytes.size() - 32;
    return Trailer{static_cast<uchar>(bytes[t + 6]), static_cast<uchar>(bytes[t + 7]), bigEndian(bytes, t + 8, 8),
                   bigEndian(bytes, t + 16, 8), bigEndian(bytes, t + 24, 8)};
}

// The encoding of the top object, `length` bytes of it.
QByteArray topObject(const QByteArray& bytes, qsizetype length)
{
    const Trailer trailer = trailerOf(bytes);
    const quint64 offset = bigEndian(bytes, static_cast<qsizetype>(trailer.tableOffset + trailer.top * trailer.offsetSize),
                                     trailer.offsetSize);
    return bytes.mid(static_cast<qsizetype>(offset), length);
}

// libplist decodes the list and spells it as XML, which our reader takes:
// a second, outside reading of every object.
Value readByLibplist(const QByteArray& bytes)
{
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return Value();
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    const QByteArray text(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return PropertyList::read(text);
}

// Python's plistlib reads the list and writes it back as XML for our reader;
// nothing when python3 is not installed.
std::optional<Value> readByPython(const QByteArray& bytes)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("list.plist")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return Value();
    file.close();
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import plistlib,sys; sys.stdout.buffer.write(plistlib.dumps("
                                          "plistlib.load(open(sys.argv[1],'rb')), sort_keys=False))"),
                           file.fileName()});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return Value();
    return PropertyList::read(process.readAllStandardOutput());
}

// Our reader, libplist and Python all read `v` back from its binary list.
void expectEveryReaderAgrees(const Value& v, const std::string& what)
{
    const QByteArray bytes = binary(v);
    expectSame(v, PropertyList::read(bytes), what + " (ours)");
    expectSame(v, readByLibplist(bytes), what + " (libplist)");
    if (const std::optional<Value> python = readByPython(bytes))
        expectSame(v, *python, what + " (python)");
}

Array distinctIntegers(int count)
{
    std::vector<Value> values;
    for (int i = 0; i < count; ++i)
        values.push_back(1000 + i);
    return Array(std::move(values));
}

} // namespace

TEST(BinaryPropertyListWriter, EncodesEachKindAsTheFormatSpellsIt)
{
    struct Case { Value value; QByteArray object; };
    const Case cases[] = {
        {false, QByteArray("\x08", 1)},
        {true, QByteArray("\x09", 1)},
        {0, QByteArray("\x10\x00", 2)},
        {255, QByteArray("\x10\xff", 2)},
        {256, QByteArray("\x11\x01\x00", 3)},
        {65536, QByteArray("\x12\x00\x01\x00\x00", 5)},
        {qint64(1) << 32, QByteArray("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
        {-1, QByteArray("\x13\xff\xff\xff\xff\xff\xff\xff\xff", 9)},
        {1.5, QByteArray("\x23\x3f\xf8\x00\x00\x00\x00\x00\x00", 9)},
        {Date(1), QByteArray("\x33\x3f\xf0\x00\x00\x00\x00\x00\x00", 9)},
        {QByteArray("ab"), QByteArray("\x42" "ab", 3)},
        {"abc", QByteArray("\x53" "abc", 4)},
        {QStringLiteral("é😀"), QByteArray("\x63\x00\xe9\xd8\x3d\xde\x00", 7)},
        {QString(15, u'x'), QByteArray("\x5f\x10\x0f") + QByteArray(15, 'x')},
        {Uid{7}, QByteArray("\x80\x07", 2)},
        {Uid{0x1234}, QByteArray("\x81\x12\x34", 3)},
        {Array{}, QByteArray("\xa0", 1)},
        {Dictionary{}, QByteArray("\xd0", 1)},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = binary(c.value);
        EXPECT_EQ(topObject(bytes, c.object.size()).toHex(), c.object.toHex()) << text(c.value);
        EXPECT_EQ(trailerOf(bytes).objectCount, 1u) << text(c.value);
    }
    // Fifteen elements and more take their count from an integer after the marker.
    EXPECT_EQ(topObject(binary(Array(std::vector<Value>(15, 1))), 4).toHex(), QByteArray("af100f01"));
}

TEST(BinaryPropertyListWriter, EqualScalarsAreWrittenOnce)
{
    // An array, "a" (also as a key), 5, 5.0, true, the dictionary, and data.
    const Value list = Array{"a", "a", 5, 5, 5.0, true, true, Dictionary{{"a", "a"}}, QByteArray("a"), 5.0};
    const QByteArray bytes = binary(list);
    EXPECT_EQ(trailerOf(bytes).objectCount, 7u);
    expectEveryReaderAgrees(list, "shared scalars");
    // Containers are never shared, even when equal.
    EXPECT_EQ(trailerOf(binary(Array{Array{1}, Array{1}})).objectCount, 4u);
}

TEST(BinaryPropertyListWriter, ReferenceAndOffsetSizesGrowAtTheirLimits)
{
    struct Case { int integers; int referenceSize; int offsetSize; };
    // Objects: distinct integers of three bytes each from offset 8, then the
    // array holding them, at 8 + 3 * integers.
    const Case cases[] = {
        {2, 1, 1},       {82, 1, 1},      {83, 1, 2},       {255, 1, 2},     {256, 2, 2},
        {21842, 2, 2},   {21843, 2, 4},   {65535, 2, 4},    {65536, 4, 4},
    };
    for (const Case& c : cases) {
        const Array list = distinctIntegers(c.integers);
        const QByteArray bytes = binary(list);
        const Trailer trailer = trailerOf(bytes);
        EXPECT_EQ(trailer.objectCount, quint64(c.integers) + 1);
        EXPECT_EQ(trailer.referenceSize, c.referenceSize) << c.integers << " integers";
        EXPECT_EQ(trailer.offsetSize, c.offsetSize) << c.integers << " integers";
        expectSame(list, PropertyList::read(bytes), std::to_string(c.integers) + " integers");
        expectSame(list, readByLibplist(bytes), std::to_string(c.integers) + " integers (libplist)");
    }
    const Array largest = distinctIntegers(65536);
    if (const std::optional<Value> python = readByPython(binary(largest)))
        expectSame(largest, *python, "65536 integers (python)");
}

TEST(BinaryPropertyListWriter, OutsideReadersReadEveryKind)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Value list = Dictionary{
        {"integers", Array{0, 1, 255, 256, 65535, 65536, qint64(1) << 40, -1, -256,
                           std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
        {"reals", Array{0.5, -2.25, 1e300, 5e-324, 1.0 / 3.0, inf, -inf}},
        {"dates", Array{Date(0), Date(-1), Date(7e8), Date(std::numeric_limits<qint32>::min()),
                        Date(std::numeric_limits<qint32>::max())}},
        {"data", Array{QByteArray(), QByteArray("\0\x01\xff", 3), QByteArray(300, 'd')}},
        {"strings", Array{"", "plain", QStringLiteral("äöü 日本語 😀"), QString(300, u'é'), "tab\tline\nend"}},
        {"empty", Array{Array{}, Dictionary{}}},
        {"nested", Array{Dictionary{{"deeper", Array{Dictionary{{"deepest", Array{1, "x"}}}}}}}},
        {QStringLiteral("ключ"), true},
    };
    expectEveryReaderAgrees(list, "every kind");
    // Neither libplist's XML nor Python's spells a UID as we do; ours reads them back.
    const Value uids = Array{Uid{0}, Uid{255}, Uid{256}, Uid{0xFFFFFFFF}};
    expectSame(uids, PropertyList::read(binary(uids)), "UIDs");
}
