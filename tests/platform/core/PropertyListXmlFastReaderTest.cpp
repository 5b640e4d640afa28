#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListXmlFastReader.h"

#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;
using namespace platform::plisttest;

namespace {

const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";

QByteArray list(const QByteArray& body) { return head + body + "\n</plist>\n"; }

} // namespace

// What the fast reader takes, it must read exactly as the strict reader does.
TEST(PropertyListXmlFastReader, ReadsCommonListsAsTheStrictReaderDoes)
{
    struct Case { QByteArray text; Value expected; };
    const Case cases[] = {
        {list("<string>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</string>"), "a & b <c> \"d\" 'e'"},
        {list("<string>&#65;&#x42;&#13;&#x1F600;</string>"), QStringLiteral("AB\r😀")},
        {list("<string>äöü 日本語 😀 \u2028</string>"), QStringLiteral("äöü 日本語 😀 \u2028")},
        {list("<string>  spaced\n\ttext  </string>"), "  spaced\n\ttext  "},
        {list("<string>]]&gt; ]> ]]</string>"), "]]> ]> ]]"},
        {list("<string/>"), ""},
        {list("<integer> -3 </integer>"), -3},
        {list("<integer>+42</integer>"), 42},
        {list("<integer>007</integer>"), 7},
        {list("<integer>\n\t-12\n</integer>"), -12},
        {list("<real>1e3</real>"), 1000.0},
        {list("<real> +2.5 </real>"), 2.5},
        {list("<real>-infinity</real>"), -std::numeric_limits<double>::infinity()},
        {list("<date>\n 2001-01-01T00:01:00Z </date>"), Date(60)},
        {list("<integer>-9223372036854775808</integer>"), std::numeric_limits<qint64>::min()},
        {list("<integer>18446744073709551615</integer>"), 18446744073709551615.0},
        {list("<real>-0.0</real>"), -0.0},
        {list("<real>+infinity</real>"), std::numeric_limits<double>::infinity()},
        {list("<date>2024-02-29T12:00:00Z</date>"), Date(730900800)},
        {list("<date>2001-01-01T00:00:00.25Z</date>"), Date(0.25)},
        {list("<date>2000-12-31T23:59:59Z</date>"), Date(-1)},
        {list("<date>2400-02-29T00:00:00Z</date>"), Date(12596256000.0)},
        {list("<data>\n\tAAEC\n\t/w==\n\t</data>"), QByteArray("\x00\x01\x02\xff", 4)},
        {list("<dict><key>CF$UID</key><integer>12</integer></dict>"), Uid{12}},
        {list("<dict><key>$ferloDate</key><real>-0.5</real></dict>"), Date(-0.5)},
        {list("<!-- a note --><dict>\r\n<key>b</key> <true/><!-- x --><key/><false/><key>b</key><array/></dict>"),
         Dictionary{{"b", Array{}}, {"", false}}},
        {"<plist><array><array/><dict/></array></plist>", Array{Array{}, Dictionary{}}},
    };
    for (const Case& c : cases) {
        const std::optional<Value> fast = PropertyListXmlFastReader::read(c.text);
        ASSERT_TRUE(fast.has_value()) << c.text.toStdString();
        expectSame(c.expected, *fast, c.text.toStdString());
        Error error;
        expectSame(c.expected, PropertyList::read(c.text, &error), c.text.toStdString());
    }
}

// Well-formed lists outside its subset are left to the strict reader, which
// reads them; malformed ones it leaves too, and they are refused.
TEST(PropertyListXmlFastReader, LeavesEverythingElseToTheStrictReader)
{
    struct Case { QByteArray text; Value expected; };
    const Case cases[] = {
        {list("<string><![CDATA[a<b]]></string>"), "a<b"},
        {list("<string>a\r\nb\rc</string>"), "a\nb\nc"},
        {list("<true></true>"), true},
        {"\xef\xbb\xbf" + list("<true/>"), true},
        {"<?xml version='1.0'?><plist><true/></plist>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xe9</string></plist>", QStringLiteral("é")},
        {list("<array ><true/></array >"), Array{true}},
        {"<plist version=\"1.0\" extra=\"x\"><false/></plist>", false},
        {list("<?note?><true/>"), true},
        {list("<string>a]]>b</string>"), Value()},
        {list("<string>\x01</string>"), Value()},
        {list("<string>\xff</string>"), Value()},
        {list("<string>\xc3</string>"), Value()},
        {list("<string>\xef\xbf\xbe</string>"), Value()},
        {list("<string>\xed\xa0\x80</string>"), Value()},
        {list("<string>&#0;</string>"), Value()},
        {list("<string>&#xD800;</string>"), Value()},
        {list("<string>a & b</string>"), Value()},
        {list("<!-- a -- b --><true/>"), Value()},
        {list("<integer/>"), Value()},
        {list("<integer>+-5</integer>"), Value()},
        {list("<integer>--5</integer>"), Value()},
        {list("<integer>1.5</integer>"), Value()},
        {list("<integer></integer>"), Value()},
        {list("<real>++1</real>"), Value()},
        {list("<real>1,5</real>"), Value()},
        {list("<real>0x10</real>"), Value()},
        {list("<date>2001-02-29T00:00:00Z</date>"), Value()},
        {list("<date>2001-01-01T00:00:00.Z</date>"), Value()},
        {list("<date>2001-01-01 00:00:00Z</date>"), Value()},
        {list("<date>2001-01-01T00:00:00</date>"), Value()},
        {list("<date>2001-01-01T00:00:0aZ</date>"), Value()},
        {list("<date>2001-1-01T00:00:00Z</date>"), Value()},
        {list("<date>2001-01-01T00-00:00Z</date>"), Value()},
        {list("<date>2001-13-01T00:00:00Z</date>"), Value()},
        {list("<date>2001-01-01T24:00:00Z</date>"), Value()},
        {list("<date>2001-01-01T00:00:00ZZ</date>"), Value()},
        {list("<true/><true/>"), Value()},
        {list("<dict><key>a</key></dict>"), Value()},
        {list("<array><true/>"), Value()},
        {head + "<true/>\n</plist>\ntrailing", Value()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(PropertyListXmlFastReader::read(c.text).has_value()) << c.text.toStdString();
        Error error;
        const Value read = PropertyList::read(c.text, &error);
        if (c.expected.isNull()) {
            EXPECT_TRUE(read.isNull()) << c.text.toStdString() << " read as " << text(read);
            EXPECT_EQ(error.code, 2) << c.text.toStdString();
        } else {
            expectSame(c.expected, read, c.text.toStdString());
        }
    }
}

// Repeats of a short string share one buffer, even among many strings that
// do not repeat; every string is read as it stands.
TEST(PropertyListXmlFastReader, RepeatedShortStringsShareOneBuffer)
{
    QByteArray body = "<array>";
    for (int i = 0; i < 2000; ++i)
        body += "<string>kind</string><string>name " + QByteArray::number(i) + "</string>";
    body += "<string>kind</string><string></string><string>a &amp; b</string><string>" + QByteArray(100, 'x')
            + "</string></array>";
    const std::optional<Value> read = PropertyListXmlFastReader::read(list(body));
    ASSERT_TRUE(read.has_value());
    const Array values = read->toArray();
    ASSERT_EQ(values.count(), 4004);
    EXPECT_EQ(values[0].toString().constData(), values[4000].toString().constData());
    EXPECT_EQ(values[4001].toString(), QString());
    EXPECT_EQ(values[4002].toString(), QStringLiteral("a & b"));
    EXPECT_EQ(values[4003].toString(), QString(100, u'x'));
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(values[2 * i + 1].toString(), QStringLiteral("name %1").arg(i));
}

// A file database holds each entry's name twice (the key of its record, the
// value in the file map) and each identifier twice (in the record, as the
// map's key): both copies share one buffer, however many texts lie between
// them and however long they are.
TEST(PropertyListXmlFastReader, TextsSharedAcrossTablesAndKinds)
{
    const int count = 3000;
    const auto name = [](int i) { return "file-" + QByteArray::number(i) + ".txt"; };
    const auto id = [](int i) { return QByteArray::number(1000000 + i) + "-" + QByteArray(80, 'f') + "@1a2b"; };
    QByteArray contents = "<dict>";
    QByteArray map = "<dict>";
    for (int i = 0; i < count; ++i) {
        contents += "<key>" + name(i) + "</key><dict><key>File ID</key><string>" + id(i) + "</string></dict>";
        map += "<key>" + id(i) + "</key><dict><key>Name</key><string>" + name(i) + "</string></dict>";
    }
    const QByteArray body = "<dict><key>Contents</key>" + contents + "</dict><key>File Map</key>" + map
                            + "</dict><key>Odd</key><string>&#x66;ile-0.txt</string>"
                            + "<key>Wide</key><string>Grüße 😀</string><key>Grüße 😀</key><true/></dict>";
    const std::optional<Value> read = PropertyListXmlFastReader::read(list(body));
    ASSERT_TRUE(read.has_value());
    const Dictionary root = read->toDictionary();
    const Dictionary records = root.value("Contents").toDictionary();
    const Dictionary entries = root.value("File Map").toDictionary();
    ASSERT_EQ(records.count(), count);
    ASSERT_EQ(entries.count(), count);
    for (int i = 0; i < count; ++i) {
        const auto& [recordName, record] = records.entries()[static_cast<std::size_t>(i)];
        const auto& [entryID, entry] = entries.entries()[static_cast<std::size_t>(i)];
        const QString recordID = record.toDictionary().value("File ID").toString();
        const QString entryName = entry.toDictionary().value("Name").toString();
        ASSERT_EQ(recordName, QString::fromLatin1(name(i)));
        ASSERT_EQ(recordID, QString::fromLatin1(id(i)));
        EXPECT_EQ(recordName.constData(), entryName.constData()) << i;
        EXPECT_EQ(recordID.constData(), entryID.constData()) << i;
    }
    // A text spelled with a reference is the same text.
    EXPECT_EQ(root.value("Odd").toString().constData(), records.entries().front().first.constData());
    EXPECT_EQ(root.value("Wide").toString(), QStringLiteral("Grüße 😀"));
    EXPECT_EQ(root.value("Wide").toString().constData(), root.entries().back().first.constData());
}

// Tables of thousands of keys, as a file database's two are, are taken over
// whole rather than copied key by key: a key that stands twice still keeps
// its first place and its last value, lookups find every key, and a second
// large table at the same level (made with room for the first's size) and a
// small one after it read as the strict reader reads them.
TEST(PropertyListXmlFastReader, LargeTablesReadAsTheStrictReaderDoes)
{
    const auto table = [](int count, int repeated) {
        QByteArray body = "<dict>";
        for (int i = 0; i < count; ++i)
            body += "<key>k" + QByteArray::number(i) + "</key><integer>" + QByteArray::number(i) + "</integer>";
        if (repeated >= 0)
            body += "<key>k" + QByteArray::number(repeated) + "</key><string>again</string>";
        return body + "</dict>";
    };
    const QByteArray text = list("<dict><key>A</key>" + table(5000, 17) + "<key>B</key>" + table(6000, -1)
                                 + "<key>C</key>" + table(3, 0) + "<key>D</key>" + table(4200, 4199) + "</dict>");
    const std::optional<Value> fast = PropertyListXmlFastReader::read(text, {}, 1);
    ASSERT_TRUE(fast.has_value());
    Error error;
    expectSame(PropertyList::read(text, &error), *fast, "large tables");
    const Dictionary root = fast->toDictionary();
    const Dictionary a = root.value("A").toDictionary();
    ASSERT_EQ(a.count(), 5000);
    EXPECT_EQ(a.entries()[17].first, QStringLiteral("k17"));
    EXPECT_EQ(a.value(QStringLiteral("k17")).toString(), QStringLiteral("again"));
    const Dictionary b = root.value("B").toDictionary();
    ASSERT_EQ(b.count(), 6000);
    for (int i = 0; i < 6000; i += 7)
        ASSERT_EQ(b.value(QStringLiteral("k%1").arg(i)).toInteger(), i) << i;
    EXPECT_EQ(root.value("C").toDictionary().value(QStringLiteral("k0")).toString(), QStringLiteral("again"));
    const Dictionary d = root.value("D").toDictionary();
    ASSERT_EQ(d.count(), 4200);
    EXPECT_EQ(d.entries().back().first, QStringLiteral("k4199"));
    EXPECT_EQ(d.value(QStringLiteral("k4199")).toString(), QStringLiteral("again"));
    // A table taken over still grows and shrinks as any other.
    Dictionary grown = b;
    grown.setValue(QStringLiteral("new"), true);
    grown.remove(QStringLiteral("k0"));
    EXPECT_EQ(grown.count(), 6000);
    EXPECT_TRUE(grown.value(QStringLiteral("new")).toBool());
    EXPECT_EQ(grown.value(QStringLiteral("k5999")).toInteger(), 5999);
}

// Text is looked through several bytes at a time up to the first that needs
// a closer look: whatever its place among them, each such character reads as
// the strict reader reads it, or (outside the fast reader's subset) is left
// to the strict reader; a string and a key alike.
TEST(PropertyListXmlFastReader, EveryCharacterReadsAlikeWhateverItsPlaceInText)
{
    struct Case { QByteArray piece; bool fast; };
    const Case cases[] = {
        {"", true},          {"&amp;", true},      {"&#x41;", true},    {"\xc3\xa9", true},
        {"\xe6\x97\xa5", true}, {"\xf0\x9f\x98\x80", true}, {"\t", true}, {"\n", true},
        {"]", true},         {"]]", true},         {"]>", true},        {"~\x7f", true},
        {"]]>", false},      {"\x01", false},      {"\x1f", false},     {"\r", false},
        {"\xc3", false},     {"\x80", false},      {"\xff", false},     {"&amp", false},
    };
    for (const Case& c : cases) {
        for (int before = 0; before <= 17; ++before) {
            for (int after : {0, 1, 7, 9}) {
                const QByteArray spelled = QByteArray(before, 'a') + c.piece + QByteArray(after, 'z');
                for (const QByteArray& body : {"<string>" + spelled + "</string>",
                                               "<dict><key>" + spelled + "</key><true/></dict>"}) {
                    const QByteArray text = list(body);
                    const std::string where = text.toStdString();
                    const std::optional<Value> fast = PropertyListXmlFastReader::read(text);
                    ASSERT_EQ(fast.has_value(), c.fast) << where;
                    if (!fast)
                        continue;
                    Error error;
                    expectSame(PropertyList::read(text, &error), *fast, where);
                }
            }
        }
    }
}

// Keys are checked against the key at the same place of the last dictionary
// read at their level before the table of texts: whether the one there is the
// same, a longer or shorter spelling, another key, or none, every dictionary
// reads as the strict reader reads it, and equal keys share one buffer.
TEST(PropertyListXmlFastReader, KeysReadAsWrittenWhatTheRecordBeforeHeld)
{
    const QByteArray wide(300, 'w');
    std::vector<QByteArray> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("k" + QByteArray::number(i % 18));
    const std::vector<std::vector<QByteArray>> records = {
        {"Name", "Size"}, {"Name", "Size"},    {"Name", "Sizes"},    {"Nam", "Size"}, {"Name", "Name"},
        {"", "Size"},     {"Size", ""},        {"N\xc3\xa4me"},      {"N&amp;me", "Size"}, {"N&amp;me"},
        {wide, "Size"},   {wide, wide},        {},                   {"Name", "Size", "Name"},
        many,             many,                {"Name", "Size"},
    };
    QByteArray body = "<array>";
    int n = 0;
    for (const std::vector<QByteArray>& keys : records) {
        body += "<dict>";
        for (const QByteArray& key : keys)
            body += "<key>" + key + "</key><integer>" + QByteArray::number(n++) + "</integer>";
        body += "</dict>";
    }
    const QByteArray text = list(body + "</array>");
    const std::optional<Value> fast = PropertyListXmlFastReader::read(text);
    ASSERT_TRUE(fast.has_value());
    Error error;
    expectSame(PropertyList::read(text, &error), *fast, "records");
    const Array read = fast->toArray();
    const auto keyAt = [&read](qsizetype record, std::size_t place) {
        return read[record].toDictionary().keys()[place].constData();
    };
    EXPECT_EQ(keyAt(0, 0), keyAt(1, 0));
    EXPECT_EQ(keyAt(0, 1), keyAt(1, 1));
    EXPECT_EQ(keyAt(0, 1), keyAt(3, 1));
    EXPECT_EQ(keyAt(0, 0), keyAt(4, 0));
    EXPECT_EQ(keyAt(0, 1), keyAt(5, 1));
    EXPECT_EQ(keyAt(0, 1), keyAt(6, 0));
    EXPECT_EQ(keyAt(0, 1), keyAt(8, 1));
    EXPECT_EQ(keyAt(14, 17), keyAt(15, 17));
    EXPECT_EQ(keyAt(0, 0), keyAt(16, 0));
}

// Reals are read from their spelling, once per spelling in a row under a
// key: any other spelling under the same key, the same under another, and
// an empty one read as the strict reader reads them.
TEST(PropertyListXmlFastReader, RealsReadAsSpelledWhateverCameBefore)
{
    const std::vector<std::vector<QByteArray>> cases = {
        {"1.5", "1.5", "1.50", "1.5", "15e-1", "-1.5", "1.5"},
        {"1.7976931348623157e+308", "1.7976931348623157e+308", "1.7976931348623157e+307", "nan", "nan", "-0.0", "0"},
        {"2", "2", ""},
        {"+3", "+3", "3", "++3"},
    };
    for (const std::vector<QByteArray>& spellings : cases) {
        QByteArray body = "<array>";
        for (const QByteArray& spelled : spellings)
            body += "<dict><key>At</key><real>" + spelled + "</real><key>Other</key><real>" + spellings.front()
                    + "</real></dict>";
        const QByteArray text = list(body + "</array>");
        const std::optional<Value> fast = PropertyListXmlFastReader::read(text);
        Error error;
        const Value strict = PropertyList::read(text, &error);
        ASSERT_EQ(fast.has_value(), !strict.isNull()) << text.toStdString();
        if (fast)
            expectSame(strict, *fast, text.toStdString());
    }
}

// A text of ASCII characters is one text however it was spelled, with
// references or without, at every length the table hashes differently.
TEST(PropertyListXmlFastReader, TextsSpelledWithReferencesShareWithPlainOnes)
{
    for (int length = 1; length <= 20; ++length) {
        const QByteArray plain = QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ").left(length);
        const QByteArray referenced = "&#65;" + plain.mid(1);
        for (const QByteArray& body : {"<array><string>" + plain + "</string><string>" + referenced + "</string></array>",
                                       "<array><string>" + referenced + "</string><string>" + plain + "</string></array>"}) {
            const std::optional<Value> read = PropertyListXmlFastReader::read(list(body));
            ASSERT_TRUE(read.has_value()) << body.toStdString();
            const Array values = read->toArray();
            EXPECT_EQ(values[0].toString(), QString::fromLatin1(plain)) << body.toStdString();
            EXPECT_EQ(values[0].toString().constData(), values[1].toString().constData()) << body.toStdString();
        }
    }
}

// Texts a caller names are read as its own QStrings, by address (its
// literals: neither copied nor counted); other texts as they stand.
TEST(PropertyListXmlFastReader, KnownTextsAreReadAsTheCallersOwn)
{
    const QString fileID = QStringLiteral("File ID");
    const QString name = QStringLiteral("Name");
    const QString other = QString::fromLatin1("Other"); // a buffer of its own
    const QByteArray text = list("<array><dict><key>File ID</key><string>Name</string><key>Name</key><string>x</string>"
                                 "<key>Other</key><string>File ID </string></dict><dict><key>Name</key><true/></dict>"
                                 "<string>Other</string></array>");
    const std::optional<Value> read = PropertyListXmlFastReader::read(text, {}, 0, {fileID, name, other});
    ASSERT_TRUE(read.has_value());
    Error error;
    expectSame(PropertyList::read(text, &error), *read, "known texts");
    const Array values = read->toArray();
    const Dictionary first = values[0].toDictionary();
    EXPECT_EQ(first.keys()[0].constData(), fileID.constData());
    EXPECT_EQ(first.value(fileID).toString().constData(), name.constData());
    EXPECT_EQ(first.keys()[1].constData(), name.constData());
    EXPECT_EQ(first.keys()[2].constData(), other.constData());
    EXPECT_EQ(first.value(other).toString(), QStringLiteral("File ID "));
    EXPECT_EQ(values[1].toDictionary().keys()[0].constData(), name.constData());
    EXPECT_EQ(values[2].toString().constData(), other.constData());
}
