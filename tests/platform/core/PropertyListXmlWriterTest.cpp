/*
 * Compares the spelling of doubles and the XML text of property lists with slower, simpler
 * spellings made here. RealText::write must agree with std::to_chars and with printf at 17
 * significant digits. For whole lists, ReferenceXml walks the same Value tree the writer gets, and
 * the two texts must match byte by byte, whether the writer answers one array or hands pieces to a
 * callback. The lists are built to reach edges: texts of many lengths with awkward characters,
 * dates around the 32-bit range, deep nesting, and strings that share or reuse their characters'
 * memory. The last test turns to lists that must be refused.
 */
#include "platform/core/Object.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RealText.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// ---- The text of reals -------------------------------------------------------------

std::string generalText(double value)
{
    // At 17 digits the longest text has 24 characters, as in -2.2250738585072014e-308, so 64
    // leaves room.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    // to_chars writes no terminating null, so the string ends at result.ptr.
    return std::string(text, result.ptr);
}

// A second witness beside generalText, and also the spelling ReferenceXml uses for finite reals
// other than zero. The decimal point of %g follows the C locale, so the comparison needs a locale
// whose point is a dot.
std::string printfText(double value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text, std::size_t(length));
}

std::string realText(double value)
{
    char text[RealText::capacity];
    // The string is cut by the length that write answers, so it doesn't depend on a terminator in
    // the buffer.
    return std::string(text, std::size_t(RealText::write(value, text)));
}

void expectRealText(double value)
{
    const std::string expected = generalText(value);
    // The bits tell exactly which double failed, even where its decimal text is the thing in
    // doubt. A failed ASSERT leaves this function but not the caller's loop, so later values are
    // still tried.
    ASSERT_EQ(realText(value), expected) << "bits " << std::hex << std::bit_cast<std::uint64_t>(value);
    ASSERT_EQ(printfText(value), expected);
}

// Values whose digits end in a tie, sit next to a power of ten, or change
// the layout between fixed and exponent form, and the times a database holds.
TEST(RealText, SpellsRealsAsPrintfDoes)
{
    const double max = std::numeric_limits<double>::max();
    // Some worked entries: 1234567890123456.25 is exact in binary but needs 18 digits, so the 17th
    // is a tie and goes to the even .2, while .75 goes to .8. 1e16 is still written in full and
    // 1e17 as 1e+17, since exponent form starts when the exponent reaches the 17 digits of
    // precision, or falls below -4 as for 0.00001. 9007199254740993.0 has no double of its own and
    // becomes 9007199254740992.
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.5, 1.5, 2.5, 10.0, 100.0, 1e15, 1e16, 1e17,
        1e18, 9999999999999998.0, 99999999999999984.0, 1e16 - 2, 1e17 - 16, 123456789012345680.0,
        1234567890123456.25, 1234567890123456.75, 1125899906842624.5, 4503599627370495.5, 0.0001, 0.00001,
        0.000123456789, 1e-5, 9.9999999999999995e-5, 1e-11, 1e-12, 1.5e-300, 5e-324, 2.2250738585072014e-308,
        max, -max, 9007199254740992.0, 9007199254740993.0, 18446744073709551616.0, 1e22, 1e23, 1.7e38, 3.4e38,
        818837234.02911496, 818837234.20861292, 7.6e8, 6.0e8 + 0.123456789, -978307200.5, 1.0e9 + 0.25,
        0.30000000000000004, 123.456, 1e-4 * 3, 5e-5, 4.35, 0.1 + 0.7,
        // From 1 up to 2^53, where the integer part gives the exponent: its
        // ends, whole numbers of every length, fractions that round to
        // nothing, ties, and the neighbours of powers of ten.
        1.0000000000000002, 1.9999999999999998, 9007199254740991.0, 4503599627370496.5, 4503599627370497.5,
        1e15 + 0.03125, 1e15 + 0.0625, 999999999999999.875, 9.9999999999999982, 99.999999999999986,
        12.0, 123.0, 1234567.0, 123456789.125, 818856451.29922605, 818856451.5, 2147483647.5, 1.5e9 + 0.1,
        std::nextafter(1.0, 0.0), std::nextafter(10.0, 0.0), std::nextafter(1e16, 0.0), std::nextafter(1e9, 2e9),
    };
    for (const double value : cases) {
        expectRealText(value);
        // Entries that are negative already turn positive here, so -0.0 also brings in 0.0 a
        // second time.
        expectRealText(-value);
    }
}

TEST(RealText, SpellsEveryKindOfDoubleAsPrintfDoes)
{
    // The fixed seed makes the engine give the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 200000; ++i) {
        // Random bits spread the values over the whole range of exponents, subnormals included,
        // which a uniform distribution over reals would hardly touch.
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        // About one pattern in 2048 has all exponent bits set and is an infinity or a NaN. The
        // list writer's words for those are compared through ReferenceXml::real instead.
        if (std::isfinite(value))
            expectRealText(value);
    }
    // Seconds since 2001 with fractions, and quarters that end in a tie.
    std::uniform_real_distribution<double> seconds(-1.0e9, 2.0e9);
    // Below 2^51 neighbouring doubles lie at most 0.25 apart, so with whole numbers up to 2^50 the
    // quarter added below is kept exactly. A larger bound would round it away, and the ties with
    // it.
    std::uniform_int_distribution<std::int64_t> whole(0, std::int64_t(1) << 50);
    for (int i = 0; i < 100000; ++i) {
        expectRealText(seconds(random));
        // i % 4 adds 0, 0.25, 0.5 or 0.75. A tie needs a whole part of 16 digits with .25 or .75,
        // which makes 18 digits in all.
        expectRealText(double(whole(random)) + 0.25 * double(i % 4));
    }
}

// ---- The whole text ----------------------------------------------------------------------

// The XML text as this system has always written it, spelled out plainly:
// each element on a line of its own, tabs for depth, &, <, > and CR escaped.
class ReferenceXml {
public:
    QByteArray write(const Value& root)
    {
        // Assigning rather than appending starts the text afresh, so one ReferenceXml can write
        // several lists.
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
        // The root stands at depth 0, in the same column as the plist element around it.
        value(root, 0);
        out_ += "</plist>\n";
        return out_;
    }

private:
    void line(int depth, const QByteArray& text) { out_ += QByteArray(depth, '\t') + text + '\n'; }

    static QByteArray escaped(const QString& text)
    {
        QByteArray utf8 = text.toUtf8();
        // The ampersand has to go first: done later, the & of a fresh &lt; would be escaped again
        // into &amp;lt;. A carriage return becomes a character reference because XML parsers turn
        // a raw one into a line feed; tabs and line feeds stay as they are.
        utf8.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#13;");
        return utf8;
    }

    static QByteArray real(double value)
    {
        // NaN, the infinities and zero are settled before printfText, which would spell them in
        // printf's way, a zero as 0 rather than 0.0.
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value > 0 ? "+infinity" : "-infinity";
        if (value == 0.0)
            return std::signbit(value) ? "-0.0" : "0.0";
        return QByteArray::fromStdString(printfText(value));
    }

    // Writes one value with its opening line at the given depth and calls itself one level deeper
    // for the elements of arrays and dictionaries. Data and dates have their own methods because
    // they may take several lines.
    void value(const Value& v, int depth)
    {
        switch (v.type()) {
        case Value::Type::Bool: line(depth, v.toBool() ? "<true/>" : "<false/>"); break;
        case Value::Type::Integer: line(depth, "<integer>" + QByteArray::number(v.toInteger()) + "</integer>"); break;
        case Value::Type::Real: line(depth, "<real>" + real(v.toReal()) + "</real>"); break;
        case Value::Type::String: line(depth, "<string>" + escaped(v.toString()) + "</string>"); break;
        case Value::Type::Date: date(v.toDate().timeIntervalSinceReferenceDate(), depth); break;
        case Value::Type::Data: data(v.toData(), depth); break;
        case Value::Type::Array: {
            const Array array = v.toArray();
            // An empty container is a single line; without this case it would come out as an
            // opening and a closing tag.
            if (array.count() == 0) {
                line(depth, "<array/>");
                break;
            }
            line(depth, "<array>");
            for (const Value& element : array)
                value(element, depth + 1);
            line(depth, "</array>");
            break;
        }
        case Value::Type::Dictionary: {
            const Dictionary dictionary = v.toDictionary();
            if (dictionary.count() == 0) {
                line(depth, "<dict/>");
                break;
            }
            line(depth, "<dict>");
            // Entries come in the dictionary's own order, the order in which keys were first set,
            // and aren't sorted. The writer is therefore held to that order too.
            for (const auto& [key, element] : dictionary) {
                line(depth + 1, "<key>" + escaped(key) + "</key>");
                value(element, depth + 1);
            }
            line(depth, "</dict>");
            break;
        }
        // Kinds without a case above, such as null, fail the test but don't stop the walk; no line
        // is written for them.
        default: ADD_FAILURE() << "no such value in these tests";
        }
    }

    void date(double seconds, int depth)
    {
        // Whole seconds within 32 bits become a date element; the rest take the dictionary form
        // below. Date(-1) and Date(2147483647.0) pass, Date(0.5) and Date(2147483648.0) don't.
        // -0.0 counts as whole and is written like 0. The range test also keeps the cast to qint64
        // within bounds.
        if (std::trunc(seconds) == seconds && seconds >= std::numeric_limits<qint32>::min()
            && seconds <= std::numeric_limits<qint32>::max()) {
            // Dates count from the start of 2001 and QDateTime from 1970. The 978307200 seconds
            // between are 11323 days of 86400.
            const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(seconds) + 978307200, Qt::UTC);
            line(depth, "<date>" + time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1() + "</date>");
            return;
        }
        // A date element here has no fraction of a second, so such a time is kept as a real,
        // spelled with the 17 digits that bring back the same double.
        line(depth, "<dict>");
        line(depth + 1, "<key>$ferloDate</key>");
        line(depth + 1, "<real>" + real(seconds) + "</real>");
        line(depth, "</dict>");
    }

    void data(const QByteArray& bytes, int depth)
    {
        line(depth, "<data>");
        // The indent of the base64 lines stops at eight tabs, though the data tags themselves keep
        // their full depth. Without the stop, depth 10 would make the step below 76 - 80 = -4 and
        // the loop would never move forward.
        const int indent = std::min(depth, 8);
        const QByteArray base64 = bytes.toBase64();
        for (qsizetype at = 0; at < base64.size(); at += 76 - 8 * indent)
            line(indent, base64.mid(at, 76 - 8 * indent));
        line(depth, "</data>");
    }

    QByteArray out_;
};

// Texts around the blocks the writer copies at once: every length up to 40,
// with a character that needs more than a copy at each place.
std::vector<QString> tellingTexts()
{
    std::vector<QString> texts{QString(), QStringLiteral("]]>"), QStringLiteral("&<>\"'"), QStringLiteral("a\r\nb\rc\td"),
                               QStringLiteral("äöü 日本語 \u00a0\u2028\uffef"), QString::fromUtf8("😀 surrogates 𝄞"),
                               QStringLiteral("&amp; already escaped &#13;"), QString(5000, u'x')};
    // Twelve UTF-16 units, since U+1F600 takes two, at places 8 and 9.
    const QString specials = QString::fromUtf8("&<>\r\t\né日\U0001F600~ ");
    for (int length = 1; length <= 40; ++length) {
        // The literal has 41 characters, so left() really gives the length asked for, up to 40.
        const QString plain = QStringLiteral("file-0123456789abcdefghijklmnopqrstuvwxyz").left(length);
        texts.push_back(plain);
        for (int at = 0; at < length; ++at) {
            QString text = plain;
            // Adding length and place moves a different character to the same place as the length
            // changes. Length 5 with place 4 picks 9, the second half of the pair, and is moved
            // back to 8.
            int pick = (length + at) % int(specials.size());
            // A surrogate pair stays whole.
            if (specials[pick].isLowSurrogate())
                --pick;
            const int span = specials[pick].isHighSurrogate() ? 2 : 1;
            // One unit is taken out and span units put in, so a text that receives the pair is one
            // unit longer than plain.
            text.replace(at, 1, specials.mid(pick, span));
            texts.push_back(text);
        }
    }
    return texts;
}

Value tellingList()
{
    const double max = std::numeric_limits<double>::max();
    // The dates stand on both sides of the edges in ReferenceXml::date: the two ends of the 32-bit
    // range, the first second past it, and fractions on either side of zero. 7.5e8 is followed by
    // one second later on the same day and by the same time on the next day. max stands between
    // other reals, so that it is met again after something else.
    Array scalars{true, false, 0, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                  qint64(1) << 53, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), max, 0.1, max,
                  818837234.02911496, max, -max, 5e-324, 1e-300, 1e300,
                  Date(0), Date(-0.0), Date(-1), Date(0.5), Date(-0.5), Date(7.5e8), Date(7.5e8 + 1), Date(7.5e8 + 86400),
                  Date(-2147483648.0), Date(2147483647.0), Date(2147483648.0), Date(818837234.02911496), Date::never(),
                  Date::distantPast(), QByteArray(), QByteArray("\0\x01\xff", 3), QByteArray(200, 'y')};
    Dictionary texts;
    Array strings;
    int n = 0;
    for (const QString& text : tellingTexts()) {
        // The number is the value of the text's key, so the same texts are written here as keys
        // and below as strings in an array.
        texts.setValue(text, n++);
        strings.append(text);
    }
    // One text met again and again, as keys and values (a database's keys
    // and rule signatures), between others.
    const QString repeated = QStringLiteral("Predicted Process Time");
    Array records;
    // For i = 0 the date is a whole second and becomes a date element; for i = 1 it has a fraction
    // and becomes a dictionary, so both forms occur under the same key.
    for (int i = 0; i < 200; ++i) {
        records.append(Dictionary{{repeated, repeated},
                                  {QStringLiteral("file-%1").arg(i), QStringLiteral("%1-18f0bd57451d281b").arg(i)},
                                  {QStringLiteral("Date Added"), Date(818837234.0 + i * 0.37)},
                                  {QStringLiteral("never"), max},
                                  {QStringLiteral("Contents"), Dictionary{{repeated, Array{Array{}, Dictionary{}}}}}});
    }
    // Forty arrays around one string put it at depth 41 in the finished list. The data beside it
    // at each level passes the depth of eight where the indent of base64 lines stops growing.
    Value deep = QStringLiteral("deepest");
    for (int i = 0; i < 40; ++i)
        deep = Array{deep, QByteArray(100, char(i))};
    return Dictionary{{"scalars", scalars}, {"texts", texts}, {"strings", strings}, {"records", records}, {"deep", deep}};
}

TEST(PropertyListXmlWriter, WritesTheTextAsItHasAlwaysBeenWritten)
{
    const Value list = tellingList();
    const QByteArray expected = ReferenceXml().write(list);
    Error error;
    const QByteArray whole = PropertyList::write(list, PropertyListFormat::Xml, &error);
    ASSERT_FALSE(error.isSet()) << error.toString().toStdString();
    // Equal sizes must be settled first, since the loop uses one index for both texts.
    ASSERT_EQ(whole.size(), expected.size());
    // Comparing byte by byte names the place of the first difference and shows up to 120 bytes
    // around it, rather than two whole texts.
    for (qsizetype at = 0; at < whole.size(); ++at)
        ASSERT_EQ(whole[at], expected[at]) << "first difference at " << at << ": "
                                           << whole.mid(std::max<qsizetype>(0, at - 60), 120).toStdString();
    QByteArray pieces;
    // The same list goes out a second time through the callback. However it is cut, the pieces
    // joined in order must give the same text.
    ASSERT_TRUE(PropertyList::writeXml(list, [&](const QByteArray& piece) {
        pieces += piece;
        return true;
    }));
    EXPECT_TRUE(pieces == expected);
}

// Records shaped as a file database's, written the way the worker writes
// its database (streamed, in pieces), against the plain reference: every
// kind of value a record holds, keys that are the same texts in every
// record (as read or set by the system), names and identifiers met once
// each, texts needing every kind of escape, empty and nested containers,
// and enough records that the text goes out in several pieces.
TEST(PropertyListXmlWriter, WritesDatabaseRecordsAsTheReferenceDoes)
{
    // Records take their keys from this list, so by Qt's implicit sharing they refer to the same
    // characters and not to equal copies.
    const QStringList keys = {QStringLiteral("File ID"), QStringLiteral("Date Added"),
                              QStringLiteral("Predicted Process Time"), QStringLiteral("Should Poll"),
                              QStringLiteral("Rule Signature"), QStringLiteral("Date Matched"),
                              QStringLiteral("Moved Count"), QStringLiteral("Date Moved"), QStringLiteral("ValueCache"),
                              QStringLiteral("Contents"), QStringLiteral("Last Error Message"), QStringLiteral("Name")};
    const QString signature = QStringLiteral("{displayName == \"a&b\"}:{(move:<folder>,{})}");
    const std::vector<QString> odd = tellingTexts();
    const double never = std::numeric_limits<double>::max();
    Dictionary contents, map;
    for (int i = 0; i < 6000; ++i) {
        // Every seventh name starts with a telling text and ends with the record's number. For i =
        // 0 the text is empty and the name is just 0.
        const QString name = i % 7 == 0 ? odd[std::size_t(i / 7) % odd.size()] + QString::number(i)
                                        : QStringLiteral("2026-12-13 file-%1.txt").arg(i, 6, 10, QLatin1Char('0'));
        const QString id = QStringLiteral("%1-18f0ced1a3d3adc3@b297c6a9").arg(10977278 + i);
        Dictionary record{{keys[0], id},
                          {keys[1], Date(818856451.29922605 + i * 0.000371)},
                          {keys[2], i % 5 == 0 ? 818856451.0 + i : never},
                          {keys[3], i % 3 == 0}};
        // The fields set from here on appear at different intervals, so records differ in size and
        // in which keys follow one another.
        if (i % 4 == 0) {
            record.setValue(keys[4], Array{signature, QStringLiteral("{size > %1}").arg(i)});
            record.setValue(keys[5], Date(818856000.0 + i));
        }
        if (i % 11 == 0) {
            record.setValue(keys[6], i);
            // i = 0 is 1970-01-01T00:00:00Z. i = 11 falls on a half second and takes the
            // dictionary form, and i = 22 is whole again, 11 seconds before 1970.
            record.setValue(keys[7], Date(-978307200.0 - i * 0.5));
            record.setValue(keys[8], Dictionary{{QStringLiteral("rule-%1").arg(i % 3),
                                                 Dictionary{{QStringLiteral("size"), i}, {QStringLiteral("tags"), Array{}}}},
                                                {QStringLiteral("empty"), Dictionary{}}});
        }
        if (i % 13 == 0)
            record.setValue(keys[9], Dictionary{{name, Dictionary{{keys[0], id}, {keys[3], false}}}});
        if (i % 17 == 0)
            record.setValue(keys[10], odd[std::size_t(i) % odd.size()]);
        contents.setValue(name, record);
        // Names are keys in contents and strings here, and identifiers the other way round, so a
        // text is met again in the other role.
        map.setValue(id, Dictionary{{keys[11], name}});
    }
    const Dictionary root{{QStringLiteral("Version"), 3},
                          {QStringLiteral("Contents"), contents},
                          {QStringLiteral("File Map"), map},
                          {QStringLiteral("Last Poll Time"), Date(818856450.29609299)}};
    const QByteArray expected = ReferenceXml().write(root);
    QByteArray pieces;
    int count = 0;
    ASSERT_TRUE(PropertyList::writeXml(root, [&](const QByteArray& piece) {
        pieces += piece;
        ++count;
        return true;
    }));
    // With a single piece the test would say nothing about the places where the text is cut.
    EXPECT_GT(count, 1);
    ASSERT_EQ(pieces.size(), expected.size());
    for (qsizetype at = 0; at < pieces.size(); ++at)
        ASSERT_EQ(pieces[at], expected[at]) << "first difference at " << at << ": "
                                            << pieces.mid(std::max<qsizetype>(0, at - 60), 120).toStdString();
}

// An object that stands for a text made in one buffer of its own, used again
// for each text: the same characters' address, holding another text each time.
class ReusedBufferText final : public Object {
public:
    QString className() const override { return QStringLiteral("ReusedBufferText"); }
    // Each call overwrites the buffer and answers a string that points into it without owning it.
    // The string is good only until the next call and while this object lives.
    bool replacementValueForCoder(Value* value) const override
    {
        // The texts run from "text 0" to "text 9" and start over. Their equal length of six units
        // means that neither address nor length tells one from the next.
        const QString next = QStringLiteral("text %1").arg(made_++ % 10);
        std::memcpy(buffer_, next.constData(), sizeof(QChar) * std::size_t(next.size()));
        *value = QString::fromRawData(reinterpret_cast<const QChar*>(buffer_), next.size());
        return true;
    }

private:
    // Mutable, as is the counter, because the method that makes the texts is const.
    mutable char16_t buffer_[16] = {};
    mutable int made_ = 0;
};

// Texts repeated by reference are spelled once; a text whose characters lie
// where another's lay before is still spelled as it is.
TEST(PropertyListXmlWriter, RepeatedTextsAreTheirOwn)
{
    // One object stands in the list 60 times, twice in each of the 30 dictionaries.
    const auto reused = std::make_shared<ReusedBufferText>();
    const QString shared = QStringLiteral("Rule Signature");
    // arg() builds this text at run time in a counted buffer, unlike the literal above, so both
    // kinds of shared string are met again.
    const QString counted = QString(QStringLiteral("counted %1")).arg(7);
    Array list;
    for (int i = 0; i < 30; ++i)
        list.append(Dictionary{{shared, Value(reused)}, {counted, counted}, {QStringLiteral("n"), Value(reused)}});
    Error error;
    // The expected texts rest on the object being asked once for each place, in the order of
    // writing. A writer that asked twice, say to measure first, would shift the numbers.
    const QByteArray text = PropertyList::write(list, PropertyListFormat::Xml, &error);
    ASSERT_FALSE(error.isSet()) << error.toString().toStdString();
    Array expected;
    // Record i takes the texts numbered 2i and 2i + 1, modulo 10: record 7 holds "text 4" and
    // "text 5".
    for (int i = 0; i < 30; ++i)
        expected.append(Dictionary{{shared, QStringLiteral("text %1").arg(2 * i % 10)},
                                   {counted, counted},
                                   {QStringLiteral("n"), QStringLiteral("text %1").arg((2 * i + 1) % 10)}});
    EXPECT_TRUE(text == ReferenceXml().write(expected));
}

// Texts met again by reference, of every length around the size the writer
// copies a kept line in at once, as keys and as strings, plain and with a
// character that needs more than a copy, at several depths.
TEST(PropertyListXmlWriter, RepeatedTextsOfEveryLengthAreCopiedWhole)
{
    std::vector<QString> texts;
    for (int length = 0; length <= 64; ++length) {
        const QString plain = QString(length, u'k');
        texts.push_back(plain);
        // Length 0 has no character to replace. Length 1 becomes a lone &, and length 5 becomes
        // kk&kk. The replacement works on a copy, as plain itself is already in the list.
        if (length > 0)
            texts.push_back(QString(plain).replace(length / 2, 1, QStringLiteral("&")));
    }
    Array records;
    for (int round = 0; round < 3; ++round) {
        Dictionary keyed;
        // The values run backwards through the 129 texts, so in each round a text is met both as a
        // key and as a value, mostly beside one of another length.
        for (std::size_t i = 0; i < texts.size(); ++i)
            keyed.setValue(texts[i], texts[texts.size() - 1 - i]);
        Value nested = keyed;
        // The rounds wrap the dictionary in 0, 9 and 18 arrays, which puts its keys behind 2, 11
        // and 20 tabs. A line kept from one round has to come out with another indent in the next.
        for (int depth = 0; depth < round * 9; ++depth)
            nested = Array{nested};
        records.append(nested);
        records.append(Array(std::vector<Value>(texts.begin(), texts.end())));
    }
    Error error;
    const QByteArray text = PropertyList::write(records, PropertyListFormat::Xml, &error);
    ASSERT_FALSE(error.isSet()) << error.toString().toStdString();
    EXPECT_TRUE(text == ReferenceXml().write(records));
}

// The first character XML cannot carry is named, wherever it sits in a key
// or a string, whatever came before it; nothing is answered.
TEST(PropertyListXmlWriter, RefusesWhatXmlCannotCarry)
{
    struct Case {
        QString text;
        // The code point expected in the message, that of the first unfit character in text.
        const char* named;
    };
    // The two halves of U+1F600. Together and in this order they are a valid character; alone or
    // swapped, neither can be written.
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    // Where two unfit characters follow each other, the earlier one is named: U+001F before
    // U+0000, and U+DE00 when the halves are swapped. In the last case the whole pair and U+007F
    // are allowed, so U+0008 is the first to be refused.
    const std::vector<Case> cases{
        {QString(QChar(0)), "U+0000"},
        {QStringLiteral("abc") + QChar(1), "U+0001"},
        {QStringLiteral("0123456789") + QChar(0x1F) + QChar(0), "U+001F"},
        {QStringLiteral("&<>") + QChar(0xB), "U+000B"},
        {QStringLiteral("file-0123") + QChar(0xFFFE), "U+FFFE"},
        {QStringLiteral("日本") + QChar(0xFFFF), "U+FFFF"},
        {QStringLiteral("ends in half a pair ") + high, "U+D83D"},
        {high + QStringLiteral("x"), "U+D83D"},
        {QStringLiteral("0123456789abcdef") + low + high, "U+DE00"},
        {high + low + QChar(0x7F) + QChar(0x8), "U+0008"},
    };
    for (const Case& c : cases) {
        for (const bool asKey : {true, false}) {
            // An entry that can be written comes first, so the refusal has to come after the
            // writer has already met good text.
            const Value list = asKey ? Value(Dictionary{{QStringLiteral("fine"), 1}, {c.text, 2}})
                                     : Value(Array{QStringLiteral("fine"), c.text});
            Error error;
            EXPECT_TRUE(PropertyList::write(list, PropertyListFormat::Xml, &error).isEmpty());
            EXPECT_EQ(error.code, 1);
            const std::string expected = std::string("the character ") + c.named + (asKey ? " in a key" : " in a string");
            // Only this part of the description is looked for, so the words around it may change.
            EXPECT_NE(error.description.toStdString().find(expected), std::string::npos)
                << error.description.toStdString() << " / expected " << expected;
            bool handedOn = false;
            // The callback records that it was called. It must not be, even though "fine" could
            // have been written before the unfit text was reached.
            EXPECT_FALSE(PropertyList::writeXml(list, [&](const QByteArray&) { return handedOn = true; }, &error));
            EXPECT_FALSE(handedOn);
        }
    }
}

} // namespace
