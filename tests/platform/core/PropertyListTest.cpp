#include "platform/core/PropertyList.h"

#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace platform;
using namespace platform::plisttest;

namespace {

const PropertyListFormat formats[] = {PropertyListFormat::Xml, PropertyListFormat::Binary};

const char* formatName(PropertyListFormat f) { return f == PropertyListFormat::Xml ? "XML" : "binary"; }

Value roundTrip(const Value& v, PropertyListFormat format)
{
    Error error;
    const QByteArray bytes = PropertyList::write(v, format, &error);
    EXPECT_FALSE(bytes.isEmpty()) << formatName(format) << " write of " << text(v) << ": "
                                  << error.toString().toStdString();
    PropertyListFormat seen = format == PropertyListFormat::Xml ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    Value back = PropertyList::read(bytes, &error, &seen);
    EXPECT_EQ(seen, format);
    EXPECT_FALSE(back.isNull()) << error.toString().toStdString() << "\n" << bytes.left(2000).toStdString();
    return back;
}

const double int32Min = std::numeric_limits<int32_t>::min();
const double int32Max = std::numeric_limits<int32_t>::max();

std::vector<Value> scalarCases()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {
        true, false,
        0, 1, -1, 255, 256, 65535, 65536, qint64(1) << 32, -(qint64(1) << 40),
        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
        0.0, -0.0, 1.0, 0.1, -2.5, 1.0 / 3.0, 1e-300, -1e300, 5e-324, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::quiet_NaN(), inf, -inf,
        "", "plain", "äöü 日本語 😀 \u00a0", "line\nbreak\ttab", "a\r\nb\rc", "<&>\"' ]]>", "  spaced  ",
        QStringLiteral("\u2028\uffef"),
        Date(0), Date(-1), Date(0.5), Date(-0.5), Date(-1.5), Date(1e9 + 0.25), Date(700000000.123456789),
        Date(int32Min), Date(int32Max), Date(int32Min - 1), Date(int32Max + 1), Date::distantPast(),
        Date::distantFuture(), Date::never(),
        QByteArray(), QByteArray("\0\x01\xff", 3), QByteArray(1000, 'x'),
        Uid{0}, Uid{7}, Uid{0xFFFFFFFF},
    };
}

Value mixedList()
{
    Array scalars(scalarCases());
    Dictionary inner{{"zeta", 1}, {"alpha", Array{}}, {"Mitte", Dictionary{}}, {"ünï", "código"}, {"a<b&c>", 2}, {"", 3}};
    Dictionary root{{"scalars", scalars}, {"inner", inner}, {"nested", Array{Value(Array{Value(Array{Dictionary{{"x", Date(0.25)}}})})}},
                    {"notADate", Dictionary{{"$ferloDate", 1.5}, {"other", 1}}},
                    {"notAUid", Dictionary{{"CF$UID", "text"}}}, {"notAUidEither", Dictionary{{"CF$UID", qint64(1) << 32}}}};
    return root;
}

Value nestedArrays(int depth, Value innermost)
{
    Value v = std::move(innermost);
    for (int i = 0; i < depth; ++i)
        v = Array{v};
    return v;
}

} // namespace

TEST(PropertyList, EveryKindRoundTripsAsRootAndNested)
{
    for (PropertyListFormat format : formats) {
        for (const Value& v : scalarCases())
            expectSame(v, roundTrip(v, format), std::string(formatName(format)) + " root " + text(v));
        const Value mixed = mixedList();
        expectSame(mixed, roundTrip(mixed, format), formatName(format));
    }
}

TEST(PropertyList, OwnOutputIsRewrittenByteForByte)
{
    for (PropertyListFormat format : formats) {
        const QByteArray first = PropertyList::write(mixedList(), format);
        ASSERT_FALSE(first.isEmpty());
        const Value back = PropertyList::read(first);
        EXPECT_EQ(PropertyList::write(back, format), first) << formatName(format);
    }
}

TEST(PropertyList, DatesAreNativeOnlyForWholeInt32Seconds)
{
    struct Case { Date date; const char* xml; };
    const Case cases[] = {
        {Date(0), "<date>2001-01-01T00:00:00Z</date>"},
        {Date(-1), "<date>2000-12-31T23:59:59Z</date>"},
        {Date(int32Max), "<date>2069-01-19T03:14:07Z</date>"},
        {Date(int32Min), "<date>1932-12-13T20:45:52Z</date>"},
        {Date(-0.5), "<key>$ferloDate</key>\n\t<real>-0.5</real>"},
        {Date(int32Max + 1), "<key>$ferloDate</key>\n\t<real>2147483648</real>"},
        {Date::distantPast(), "<key>$ferloDate</key>\n\t<real>-63114076800</real>"},
        {Date::never(), "<key>$ferloDate</key>\n\t<real>1.7976931348623157e+308</real>"},
    };
    for (const Case& c : cases) {
        const QByteArray xml = PropertyList::write(c.date, PropertyListFormat::Xml);
        EXPECT_TRUE(xml.contains(c.xml)) << xml.toStdString();
    }
}

TEST(PropertyList, XmlSpellsSignedZeroNegativeIntegersAndCarriageReturns)
{
    const QByteArray xml = PropertyList::write(Array{-0.0, 0.0, -7, "a\rb"}, PropertyListFormat::Xml);
    EXPECT_TRUE(xml.contains("<real>-0.0</real>\n\t<real>0.0</real>\n\t<integer>-7</integer>\n\t<string>a&#13;b</string>"))
        << xml.toStdString();
}

TEST(PropertyList, ReadsListsOfOtherWriters)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
    struct Case { const char* body; Value expected; };
    const Case cases[] = {
        {"<integer>+42</integer>", 42},
        {"<integer> -3 </integer>", -3},
        {"<integer>18446744073709551615</integer>", 18446744073709551615.0},
        {"<real>+infinity</real>", std::numeric_limits<double>::infinity()},
        {"<real>-infinity</real>", -std::numeric_limits<double>::infinity()},
        {"<real>1E3</real>", 1000.0},
        {"<real>7</real>", 7.0},
        {"<date>2001-01-01T00:00:00.25Z</date>", Date(0.25)},
        {"<date>0000-12-30T00:00:00Z</date>", Date::distantPast()},
        {"<date>2024-02-29T12:00:00Z</date>", Date(730900800)},
        {"<data>\n\tAAEC\n\t/w==\n\t</data>", QByteArray("\x00\x01\x02\xff", 4)},
        {"<dict><key>CF$UID</key><integer>12</integer></dict>", Uid{12}},
        {"<!-- note --><dict><key>b</key><true/><!-- x --><key>a</key><false/></dict>", Dictionary{{"b", true}, {"a", false}}},
        {"<string><![CDATA[a<b]]>&amp;&#x41;</string>", "a<b&A"},
        {"<array/>", Array{}},
    };
    for (const Case& c : cases) {
        Error error;
        const Value v = PropertyList::read(head + c.body + "</plist>\n", &error);
        expectSame(c.expected, v, c.body);
        EXPECT_FALSE(error.isSet()) << c.body;
    }
}

TEST(PropertyList, MalformedInputIsRefusedWithAnError)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    const QByteArray valid = PropertyList::write(mixedList(), PropertyListFormat::Binary);
    const QByteArray cases[] = {
        "",
        "hello world",
        "<array><string>x</string></array>",
        head,
        head + "<dict><key>a</key><integer>1</integer><key>b</key>",
        head + "<array><integer>1</integer></array>",
        head + "<array/></plist>garbage",
        head + "<array/><array/></plist>",
        head + "</plist>",
        head + "<plist><true/></plist></plist>",
        head + "<integer>12abc</integer></plist>",
        head + "<integer></integer></plist>",
        head + "<integer>+-5</integer></plist>",
        head + "<integer>-99999999999999999999</integer></plist>",
        head + "<real>abc</real></plist>",
        head + "<real>1.5x</real></plist>",
        head + "<date>hello</date></plist>",
        head + "<date>2023-02-29T00:00:00Z</date></plist>",
        head + "<date>2023-01-01T24:00:00Z</date></plist>",
        head + "<data>!!!!</data></plist>",
        head + "<true>yes</true></plist>",
        head + "<dict><key>a</key></dict></plist>",
        head + "<dict><integer>1</integer></dict></plist>",
        head + "<dict><key>a</key><key>b</key><true/></dict></plist>",
        head + "<key>a</key></plist>",
        head + "<foo/></plist>",
        head + "<array>text<true/></array></plist>",
        head + "<array><dict></array></dict></plist>",
        head + "<string>a<b/>c</string></plist>",
        head + "<string>&foo;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
        "<plist><string>&b;</string></plist>",
        "bplist00",
        "bplist00" + QByteArray(40, '\0'),
        "bplist15" + valid.mid(8),
        valid.left(valid.size() - 1),
        valid.left(valid.size() / 2) + valid.right(32),
    };
    for (const QByteArray& input : cases) {
        Error error;
        const Value v = PropertyList::read(input, &error);
        EXPECT_TRUE(v.isNull()) << input.left(300).toStdString() << " read as " << text(v);
        EXPECT_EQ(error.domain, QStringLiteral("PropertyList")) << input.left(300).toStdString();
        EXPECT_EQ(error.code, 2);
        EXPECT_FALSE(error.description.isEmpty());
    }
}

namespace {

// A binary list whose objects are given as bytes; references take two bytes.
QByteArray binaryList(const std::vector<QByteArray>& objects, quint64 top = 0)
{
    QByteArray out = "bplist00";
    std::vector<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.push_back(static_cast<quint32>(out.size()));
        out += object;
    }
    const quint64 tableOffset = static_cast<quint64>(out.size());
    for (quint32 offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((offset >> shift) & 0xff);
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 2;
    auto put = [&](int at, quint64 value) {
        for (int i = 7; i >= 0; --i, value >>= 8)
            trailer[at + i] = static_cast<char>(value & 0xff);
    };
    put(8, objects.size());
    put(16, top);
    put(24, tableOffset);
    return out + trailer;
}

QByteArray arrayObject(const std::vector<quint16>& refs)
{
    QByteArray object;
    if (refs.size() < 15) {
        object += static_cast<char>(0xA0 | refs.size());
    } else {
        object += static_cast<char>(0xAF);
        object += '\x11';
        object += static_cast<char>(refs.size() >> 8);
        object += static_cast<char>(refs.size() & 0xff);
    }
    for (quint16 ref : refs) {
        object += static_cast<char>(ref >> 8);
        object += static_cast<char>(ref & 0xff);
    }
    return object;
}

QByteArray bigEndianBytes(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

QByteArray dateObject(double seconds)
{
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    return "\x33" + bigEndianBytes(bits, 8);
}

} // namespace

// Other writers put any double into a native date; libplist's getter would
// read -0.5 as +0.5 and a date beyond int32 as 1932.
TEST(PropertyList, ReadsNativeBinaryValuesOfOtherWritersExactly)
{
    const double seconds[] = {-0.5, -1.5, 0.25, -2147483648.5, 2147483647.75, 1e12, -63114076800.0,
                              700000000.123456789, -3.0};
    std::vector<QByteArray> objects{QByteArray()};
    std::vector<quint16> refs;
    Array expected;
    for (double s : seconds) {
        refs.push_back(static_cast<quint16>(objects.size()));
        objects.push_back(dateObject(s));
        expected.append(Date(s));
    }
    const std::pair<QByteArray, Value> integers[] = {
        {"\x13" + bigEndianBytes(quint64(-5), 8), -5},
        {"\x13" + bigEndianBytes(quint64(std::numeric_limits<qint64>::min()), 8), std::numeric_limits<qint64>::min()},
        {"\x14" + bigEndianBytes(0, 8) + bigEndianBytes(~quint64(0), 8), 18446744073709551615.0},
        {"\x12" + bigEndianBytes(4000000000u, 4), qint64(4000000000)},
    };
    for (const auto& [object, value] : integers) {
        refs.push_back(static_cast<quint16>(objects.size()));
        objects.push_back(object);
        expected.append(value);
    }
    objects[0] = arrayObject(refs);
    Error error;
    expectSame(expected, PropertyList::read(binaryList(objects), &error), error.toString().toStdString());
}

// Strings of other writers are read whole: a U+0000 inside a value is kept
// (an earlier reader cut the string there), and a lone surrogate, which no
// list could hold again, reads as U+FFFD.
TEST(PropertyList, ReadsOtherWritersStringsWhole)
{
    const std::vector<QByteArray> objects{
        arrayObject({1, 2, 3}),
        QByteArray("\x53" "a\0b", 4),
        QByteArray("\x63\x00\x61\xd8\x3d\x00\x62", 7),
        QByteArray("\x62\xde\x00\xd8\x3d", 5),
    };
    const Array expected{QString::fromUtf16(u"a\0b", 3), QString::fromUtf16(u"a\uFFFDb"), QString::fromUtf16(u"\uFFFD\uFFFD")};
    Error error;
    expectSame(expected, PropertyList::read(binaryList(objects), &error), error.toString().toStdString());
}

TEST(PropertyList, HostileBinaryListsAreRefused)
{
    const QByteArray integer("\x10\x05", 2);
    struct Case { const char* what; QByteArray data; };
    std::vector<Case> cases;
    cases.push_back({"sound", binaryList({arrayObject({1, 1}), integer})});
    cases.push_back({"self reference", binaryList({arrayObject({0})})});
    cases.push_back({"cycle", binaryList({arrayObject({1}), arrayObject({0})})});
    cases.push_back({"reference out of range", binaryList({arrayObject({9})})});
    // A dictionary {key: 5} whose key is given by the bytes below.
    auto dictionaryWithKey = [&](const QByteArray& key) {
        return binaryList({QByteArray("\xD1\x00\x01\x00\x02", 5), key, integer});
    };
    cases.push_back({"key holding U+0000", dictionaryWithKey(QByteArray("\x61\x00\x00", 3))});
    cases.push_back({"key that is a number", dictionaryWithKey(integer)});
    std::vector<QByteArray> deep, wide;
    for (quint16 i = 0; i < 20000; ++i)
        deep.push_back(arrayObject({static_cast<quint16>(i + 1)}));
    deep.push_back(integer);
    cases.push_back({"nested 20000 deep", binaryList(deep)});
    // Each level refers twice to the next: 2^40 values from a few hundred bytes.
    for (quint16 i = 0; i < 40; ++i)
        wide.push_back(arrayObject({static_cast<quint16>(i + 1), static_cast<quint16>(i + 1)}));
    wide.push_back(integer);
    cases.push_back({"exponential sharing", binaryList(wide)});
    for (const Case& c : cases) {
        Error error;
        const Value v = PropertyList::read(c.data, &error);
        if (std::string(c.what) == "sound") {
            expectSame(Array{5, 5}, v, c.what);
            continue;
        }
        EXPECT_TRUE(v.isNull()) << c.what;
        EXPECT_EQ(error.code, 2) << c.what;
    }
}

TEST(PropertyList, NestingIsBoundedOnBothSides)
{
    const int max = PropertyList::maxDepth;
    for (PropertyListFormat format : formats) {
        const Value deepest = nestedArrays(max, Date(0.5)); // the date's marker sits one level deeper
        expectSame(deepest, roundTrip(deepest, format), formatName(format));
        Error error;
        EXPECT_TRUE(PropertyList::write(nestedArrays(max + 1, 1), format, &error).isEmpty());
        EXPECT_EQ(error.code, 1);
        EXPECT_TRUE(error.description.contains(QStringLiteral("nested"))) << error.toString().toStdString();
    }
    const QByteArray tooDeep = "<plist>" + QByteArray("<array>").repeated(max + 1) + "<true/>"
                               + QByteArray("</array>").repeated(max + 1) + "</plist>";
    const QByteArray deepDict = "<plist>" + QByteArray("<array>").repeated(max) + "<dict><key>a</key><true/></dict>"
                                + QByteArray("</array>").repeated(max) + "</plist>";
    const QByteArray veryDeep = "<plist>" + QByteArray("<array>").repeated(100000) + "</plist>";
    for (const QByteArray& input : {tooDeep, deepDict, veryDeep}) {
        Error error;
        EXPECT_TRUE(PropertyList::read(input, &error).isNull());
        EXPECT_TRUE(error.description.contains(QStringLiteral("nested"))) << error.toString().toStdString();
    }
}

TEST(PropertyList, ValuesAListCannotHoldAreRefusedOnWriting)
{
    class Thing final : public Object {
    public:
        QString className() const override { return QStringLiteral("Thing"); }
    };
    struct Case { Value value; bool xmlRefused, binaryRefused; const char* mention; };
    const Case cases[] = {
        {Value(), true, true, "null"},
        {Dictionary{{"list", Array{1, std::make_shared<Thing>()}}}, true, true, "list/1"},
        {Array{QString(QChar(0))}, true, true, "U+0000"},
        {Dictionary{{QStringLiteral("a") + QChar(0), 1}}, true, true, "U+0000"},
        {QString(QChar(0xD800)), true, true, "U+D800"},
        {QStringLiteral("bell\a"), true, false, "U+0007"},
        {QString(QChar(0xFFFE)), true, false, "U+FFFE"},
        {Dictionary{{"$ferloDate", 1.5}}, true, true, "marker"},
        {Dictionary{{"CF$UID", 3}}, true, false, "marker"},
        {Uid{qint64(1) << 32}, true, true, "UID"},
    };
    for (const Case& c : cases) {
        for (PropertyListFormat format : formats) {
            const bool refused = format == PropertyListFormat::Xml ? c.xmlRefused : c.binaryRefused;
            Error error;
            const QByteArray bytes = PropertyList::write(c.value, format, &error);
            EXPECT_EQ(bytes.isEmpty(), refused) << c.mention << " " << formatName(format);
            if (refused) {
                EXPECT_EQ(error.code, 1);
                EXPECT_TRUE(error.description.contains(QLatin1String(c.mention))) << error.toString().toStdString();
            } else {
                expectSame(c.value, PropertyList::read(bytes), c.mention);
            }
        }
    }
}

// Random cuts and byte flips of valid lists must give an error or a value,
// never a crash, a hang or a partial answer.
TEST(PropertyList, DamagedListsNeverCrash)
{
    std::mt19937 random(20240611);
    for (PropertyListFormat format : formats) {
        const QByteArray valid = PropertyList::write(mixedList(), format);
        const qsizetype lastTag = valid.lastIndexOf('>');
        for (int round = 0; round < 1500; ++round) {
            QByteArray damaged = valid;
            const bool cut = round % 3 == 0;
            if (cut) {
                damaged.truncate(std::uniform_int_distribution<qsizetype>(0, valid.size() - 1)(random));
            } else {
                const int flips = std::uniform_int_distribution<int>(1, 4)(random);
                for (int i = 0; i < flips; ++i)
                    damaged[std::uniform_int_distribution<qsizetype>(0, valid.size() - 1)(random)] =
                        static_cast<char>(random() & 0xff);
            }
            Error error;
            const Value v = PropertyList::read(damaged, &error);
            EXPECT_EQ(v.isNull(), error.isSet());
            if (cut && format == PropertyListFormat::Xml && damaged.size() <= lastTag) {
                EXPECT_TRUE(v.isNull()) << "a list cut at " << damaged.size() << " was answered";
            }
        }
    }
}

// A file database's size: 100,000 records read back equal and written again
// byte for byte, in both formats.
TEST(PropertyList, LargeListsRoundTripByteForByte)
{
    const QString name = QStringLiteral("name"), size = QStringLiteral("size"), seen = QStringLiteral("seen");
    std::vector<Value> records;
    for (int i = 0; i < 100000; ++i)
        records.push_back(Dictionary{{name, QStringLiteral("file %1").arg(i)}, {size, i * 7}, {seen, Date(7e8 + i)}});
    const Array list(std::move(records));
    for (PropertyListFormat format : formats) {
        const QByteArray bytes = PropertyList::write(list, format);
        ASSERT_FALSE(bytes.isEmpty()) << formatName(format);
        Error error;
        const Value back = PropertyList::read(bytes, &error);
        ASSERT_TRUE(back.isArray()) << formatName(format) << ": " << error.toString().toStdString();
        EXPECT_EQ(back.toArray().count(), list.count());
        EXPECT_TRUE(back.toArray().isEqual(list)) << formatName(format);
        expectSame(list[99999], back.toArray()[99999], formatName(format));
        EXPECT_TRUE(PropertyList::write(back, format) == bytes) << formatName(format);
    }
}

// A list written in pieces is the same text as one written whole; pieces end
// on whole lines; a refused piece ends the write without an error of the list.
TEST(PropertyList, XmlWrittenInPiecesIsTheSameText)
{
    std::vector<Value> records;
    for (int i = 0; i < 30000; ++i)
        records.push_back(Dictionary{{"name", QStringLiteral("file <%1> & more").arg(i)}, {"seen", Date(7e8 + i)}});
    const Array list(std::move(records));
    const QByteArray whole = PropertyList::write(list, PropertyListFormat::Xml);

    std::vector<QByteArray> pieces;
    ASSERT_TRUE(PropertyList::writeXml(list, [&](const QByteArray& piece) {
        pieces.push_back(piece);
        return true;
    }));
    ASSERT_GT(pieces.size(), 1u);
    QByteArray joined;
    for (const QByteArray& piece : pieces) {
        EXPECT_TRUE(piece.endsWith('\n'));
        joined += piece;
    }
    EXPECT_TRUE(joined == whole);

    int offered = 0;
    Error error;
    EXPECT_FALSE(PropertyList::writeXml(list, [&](const QByteArray&) { return ++offered < 1; }, &error));
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(error.isSet());

    EXPECT_FALSE(PropertyList::writeXml(Array{Value()}, [](const QByteArray&) { return true; }, &error));
    EXPECT_EQ(error.code, 1);
}

// A file database's shape: a table keyed by many names of one length (each
// spelled once) whose records repeat a few keys, some sharing their text and
// some equal copies; every key reads back as it was, whichever was written
// before it.
TEST(PropertyList, XmlKeysReadBackWhateverCameBefore)
{
    const QString shared = QStringLiteral("fileID");
    Dictionary table;
    for (int i = 0; i < 5000; ++i) {
        const QString copy = QStringLiteral("file%1").arg(QLatin1String("ID")); // equal text, its own storage
        const QString odd = QStringLiteral("k&<%1>\u00e9\U0001F600").arg(i % 7);
        Dictionary record{{shared, i}, {copy.left(5) + QStringLiteral("X"), QStringLiteral("x")}, {odd, i % 7}};
        table.setValue(QStringLiteral("name-%1").arg(i, 5, 10, QLatin1Char('0')), record);
    }
    const QByteArray xml = PropertyList::write(table, PropertyListFormat::Xml);
    Error error;
    const Value back = PropertyList::read(xml, &error);
    ASSERT_TRUE(back.isDictionary()) << error.toString().toStdString();
    EXPECT_TRUE(back.toDictionary().isEqual(table));
    EXPECT_TRUE(xml.contains("<key>k&amp;&lt;3&gt;\xc3\xa9\xf0\x9f\x98\x80</key>\n"));
}
