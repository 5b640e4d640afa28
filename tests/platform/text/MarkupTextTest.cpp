#include "platform/text/HtmlTextExtractor.h"
#include "platform/text/RtfTextExtractor.h"
#include "platform/text/TextAccumulator.h"
#include "tests/platform/text/fixtures/TextFixtures.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString htmlText(const QString& html)
{
    TextAccumulator out(1 << 20);
    HtmlTextExtractor::extractText(html, &out);
    return out.take();
}

QString rtfText(const QByteArray& rtf)
{
    TextAccumulator out(1 << 20);
    RtfTextExtractor::extract(rtf, &out);
    return out.take();
}

} // namespace

TEST(HtmlText, DecodesReferencesTheWayBrowsersDo)
{
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("fish &amp chips &copy 2024"), QStringLiteral("fish & chips © 2024")},
        {QStringLiteral("&unknown; &; & alone &eacute"), QStringLiteral("&unknown; &; & alone &eacute")},
        {QStringLiteral("&#0;&#x110000;&#xD800;&#99999999999;"), QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {QStringLiteral("&#128;&#150;&#x41;&#65"), QStringLiteral("€–AA")},
        {QStringLiteral("&Omega;&sigmaf;&thetasym;&hellip;&rang;"), QStringLiteral("Ωςϑ…\u232A")},
        {QStringLiteral("&#x1F41F;"), QStringLiteral("🐟")},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(htmlText(html), expected) << html.toStdString();
}

TEST(HtmlText, SkipsMarkupEvenWhenItIsMalformed)
{
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("<a title=\"x > y\" data-x='<p>'>link</a>"), QStringLiteral("link")},
        {QStringLiteral("5 < 6 and <3"), QStringLiteral("5 < 6 and <3")},
        {QStringLiteral("a<!-- never closed <p>hidden</p>"), QStringLiteral("a")},
        {QStringLiteral("<SCRIPT type=x>if (a</b) {}</script >shown"), QStringLiteral("shown")},
        {QStringLiteral("<style>never closed"), QString()},
        {QStringLiteral("<a href=\"unterminated>text"), QString()},
        {QStringLiteral("<![CDATA[<b>]]> after"), QStringLiteral("<b> after")},
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE html><p>x</p>"), QStringLiteral("x\n")},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(htmlText(html), expected) << html.toStdString();
}

TEST(HtmlText, LaysOutBlocksTablesBreaksAndPreformattedText)
{
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("<div><div><p>one</p></div></div><p>two</p>"), QStringLiteral("one\ntwo\n")},
        {QStringLiteral("<table><tr><th>a</th><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"),
         QStringLiteral("a\tb\nc\td\n")},
        {QStringLiteral("x<br>y<br/><br>z"), QStringLiteral("x\ny\n\nz")},
        {QStringLiteral("<pre>a\n  b</pre>  c   d "), QStringLiteral("a\n  b\nc d")},
        {QStringLiteral("  leading\n\tand <b>bold</b>  words  "), QStringLiteral("leading and bold words")},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(htmlText(html), expected) << html.toStdString();
}

TEST(HtmlText, FindsTheDeclaredCharset)
{
    const QPair<QByteArray, QByteArray> cases[] = {
        {"<meta charset=\"UTF-8\">", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "koi8-r"},
        {"<meta charset=iso-8859-1>", "windows-1252"},
        {"<meta charset=\"utf-16\">", "utf-8"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><html>", "shift_jis"},
        {"<html><p>no declaration</p>", ""},
    };
    for (const auto& [head, expected] : cases)
        EXPECT_EQ(HtmlTextExtractor::declaredCharset(head), expected) << head.toStdString();
}

TEST(RtfText, DecodesCharactersAndSkipsWhatIsNotBodyText)
{
    const QPair<QByteArray, QString> cases[] = {
        // Cyrillic bytes in the document's code page.
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", QStringLiteral("Привет")},
        // \uc0: no fallback characters; a pair of \u code units makes one character.
        {"{\\rtf1\\uc0\\u55357\\u56351 fish}", QStringLiteral("🐟fish")},
        // Negative \u values count from 65536; \uc2 skips two fallback characters.
        {"{\\rtf1\\uc2\\u-3913 ??x}", QStringLiteral("\uF0B7x")},
        // Binary data may hold braces and backslashes.
        {"{\\rtf1 a{\\*\\blipuid 1}{\\pict\\bin4 }{\\x}b\\tab c\\line d}", QStringLiteral("ab\tc\nd")},
        {"{\\rtf1{\\info{\\title Secret}}{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\~\\emdash\\-}",
         QStringLiteral("link\u00A0—")},
        // A document that never closes its groups still gives what it has.
        {"{\\rtf1 unfinished {\\b bold", QStringLiteral("unfinished bold")},
    };
    for (const auto& [rtf, expected] : cases)
        EXPECT_EQ(rtfText(rtf), expected) << rtf.toStdString();
}

TEST(RtfText, StopsAtGroupsNestedBeyondItsBound)
{
    const QByteArray deep = "{\\rtf1 start " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}";
    EXPECT_EQ(rtfText(deep), QStringLiteral("start "));
}
