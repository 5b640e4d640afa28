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
        {list("<integer>-9223372036854775808</integer>"), std::numeric_limits<qint64>::min()},
        {list("<integer>18446744073709551615</integer>"), 18446744073709551615.0},
        {list("<real>-0.0</real>"), -0.0},
        {list("<real>+infinity</real>"), std::numeric_limits<double>::infinity()},
        {list("<date>2024-02-29T12:00:00Z</date>"), Date(730900800)},
        {list("<date>2001-01-01T00:00:00.25Z</date>"), Date(0.25)},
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
