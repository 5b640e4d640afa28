#include "platform/text/TextExtractor.h"
#include "tests/platform/text/fixtures/TextFixtures.h"

#include <QDir>
#include <QtEndian>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;
using ferlotest::TextFixtures;

namespace {

const QString sampleText = QStringLiteral("Grüße aus Köln — 東京 🐟\nzweite Zeile");
// Long enough for ICU to recognise French in ISO-8859-1.
const QString frenchText = QStringLiteral(
    "Où est la bibliothèque ? Le garçon a mangé une crème brûlée à la fenêtre, près de l'église, "
    "pendant que sa fille lisait un célèbre roman français dans le jardin ensoleillé de l'été.");

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool byteOrderMark)
{
    QStringEncoder encoder(encoding, byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

struct Extraction {
    bool ok = false;
    QString text;
    Error error;
};

class TextExtractorTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TextFixtures::writeFile(path, bytes)) << name.toStdString();
        return path;
    }

    static Extraction extract(const QString& path, const TextLimits& limits = {})
    {
        Extraction result;
        result.ok = TextExtractor(limits).textContentOfFile(path, &result.text, &result.error);
        return result;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TextExtractorTest, ReadsTheTextOfEveryKnownFormat)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const QByteArray wordBody =
        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>First paragraph</w:t></w:r></w:p>"
        "<w:p><w:r><w:t xml:space=\"preserve\">Second</w:t><w:tab/><w:t>paragraph</w:t><w:delText>deleted</w:delText></w:r></w:p>";
    const QByteArray openDocumentText =
        "<text:h>Title</text:h><text:p>Hello<text:s text:c=\"3\"/>world <text:span>and   more</text:span></text:p>"
        "<text:p>a<text:tab/>b<text:line-break/>c</text:p>"
        "<office:annotation><text:p>a comment</text:p></office:annotation>";
    const Case cases[] = {
        {"utf8.txt", sampleText.toUtf8(), sampleText},
        {"utf8-bom.txt", encoded(sampleText, QStringConverter::Utf8, true), sampleText},
        {"utf16le-bom.txt", encoded(sampleText, QStringConverter::Utf16LE, true), sampleText},
        {"utf16be-bom.txt", encoded(sampleText, QStringConverter::Utf16BE, true), sampleText},
        {"utf32le-bom.txt", encoded(sampleText, QStringConverter::Utf32LE, true), sampleText},
        {"latin1.txt", frenchText.toLatin1(), frenchText},
        {"page.html",
         "<!DOCTYPE html><html><head><title>Menu</title><style>p { color: red }</style>\n"
         "<script>document.write(\"<p>hidden</p>\");</script></head>\n"
         "<body><h1>Fish &amp; Chips</h1><p>Caf&eacute; &lt;open&gt; &#8364;5 &#x1F41F;</p>"
         "<!-- <p>comment</p> --><p>two  \n words</p></body></html>",
         QStringLiteral("Menu\nFish & Chips\nCafé <open> €5 🐟\ntwo words\n")},
        {"latin1-page.htm",
         "<html><head><meta charset=\"iso-8859-1\"></head><body><p>Cr\xe8me br\xfbl\xe9" "e</p></body></html>",
         QStringLiteral("Crème brûlée\n")},
        {"letter.rtf",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\*\\generator Writer;}\\f0\\pard Caf\\'e9 cr\\u232\\'e8me\\par {\\b bold} \\{braces\\}\\par}",
         QStringLiteral("Café crème\nbold {braces}\n")},
        {"about pdf.txt", "Notes on %PDF-1.7 files", QStringLiteral("Notes on %PDF-1.7 files")},
        {"report.docx", TextFixtures::docx(wordBody), QStringLiteral("First paragraph\nSecond\tparagraph\n")},
        {"notes.odt", TextFixtures::odt(openDocumentText), QStringLiteral("Title\nHello   world and more\na\tb\nc\n")},
        {"table.xlsx",
         TextFixtures::zip({{"xl/workbook.xml", "<workbook/>"},
                            {"xl/sharedStrings.xml",
                             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<si><t>Name</t></si><si><r><t xml:space=\"preserve\">Rich </t></r><r><t>text</t></r>"
                             "<rPh><t>ignored</t></rPh></si></sst>"}}),
         QStringLiteral("Name\nRich text\n")},
        {"slides.pptx",
         TextFixtures::zip({{"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
                            {"ppt/slides/slide2.xml", "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>Second slide</a:t></a:r></a:p></p:sld>"},
                            {"ppt/slides/slide10.xml", "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>Tenth slide</a:t></a:r></a:p></p:sld>"},
                            {"ppt/slides/slide1.xml", "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>First</a:t></a:r><a:br/>"
                                                      "<a:r><a:t>slide</a:t></a:r></a:p></p:sld>"}}),
         QStringLiteral("First\nslide\nSecond slide\nTenth slide\n")},
    };
    for (const Case& c : cases) {
        const Extraction result = extract(write(QString::fromUtf8(c.name), c.bytes));
        EXPECT_TRUE(result.ok) << c.name << ": " << result.error.toString().toStdString();
        EXPECT_EQ(result.text, c.expected) << c.name;
    }
}

TEST_F(TextExtractorTest, ReadsEveryPageOfAPdfThroughPoppler)
{
    const Extraction result = extract(write(QStringLiteral("two pages.pdf"),
                                            TextFixtures::pdf({QStringLiteral("Hello Ferlo Café"), QStringLiteral("Second (page)")})));
    ASSERT_TRUE(result.ok) << result.error.toString().toStdString();
    const qsizetype first = result.text.indexOf(QStringLiteral("Hello Ferlo Café"));
    const qsizetype second = result.text.indexOf(QStringLiteral("Second (page)"));
    EXPECT_GE(first, 0) << result.text.toStdString();
    EXPECT_GT(second, first) << result.text.toStdString();
}

TEST_F(TextExtractorTest, TellsMissingTextFromUnreadableFiles)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    struct Case {
        QString path;
        TextExtractionError::Code expected;
    };
    const Case cases[] = {
        {write(QStringLiteral("empty.txt"), QByteArray()), TextExtractionError::NoText},
        {write(QStringLiteral("image.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20)), TextExtractionError::NoText},
        {write(QStringLiteral("photos.zip"), TextFixtures::zip({{"photo.jpg", "\xff\xd8\xff"}})), TextExtractionError::NoText},
        {dir.filePath(QStringLiteral("missing.txt")), TextExtractionError::CannotRead},
        {dir.filePath(QStringLiteral("folder.pdf")), TextExtractionError::CannotRead},
        // Opening must not wait for a writer that never comes.
        {dir.filePath(QStringLiteral("pipe.txt")), TextExtractionError::CannotRead},
        {write(QStringLiteral("damaged.pdf"), "%PDF-1.4\nnothing of a document follows"), TextExtractionError::CannotRead},
        {write(QStringLiteral("damaged.docx"), QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x')), TextExtractionError::CannotRead},
        {write(QStringLiteral("broken.odt"), TextFixtures::zip({{"content.xml", "<office:text><text:p>unclosed"}})),
         TextExtractionError::CannotRead},
    };
    for (const Case& c : cases) {
        const Extraction result = extract(c.path);
        EXPECT_FALSE(result.ok) << c.path.toStdString() << " gave " << result.text.toStdString();
        EXPECT_EQ(result.error.domain, TextExtractionError::domain()) << c.path.toStdString();
        EXPECT_EQ(result.error.code, c.expected) << c.path.toStdString() << ": " << result.error.toString().toStdString();
    }
}

TEST_F(TextExtractorTest, RefusesZipBombsWhateverSizeTheyDeclare)
{
    // 16 MiB of zeros pack into about 16 KiB and unpack past a 1 MiB entry limit
    // (the default limit is larger, the mechanism the same).
    TextLimits limits;
    limits.maxEntryBytes = 1 << 20;
    const QByteArray bomb = TextFixtures::docx(QByteArray(16 << 20, '\0'));
    const QString honest = write(QStringLiteral("bomb.docx"), bomb);

    // The same archive claiming a harmless size in its headers.
    QByteArray lying = bomb;
    for (const QByteArray& signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        const int sizeOffset = signature[2] == '\x03' ? 22 : 24;
        for (qsizetype at = lying.indexOf(signature); at >= 0; at = lying.indexOf(signature, at + 4)) {
            const auto size = qFromLittleEndian<quint32>(lying.constData() + at + sizeOffset);
            if (size > (1u << 20))
                qToLittleEndian<quint32>(1000, lying.data() + at + sizeOffset);
        }
    }
    const QString disguised = write(QStringLiteral("disguised.docx"), lying);

    ASSERT_NE(lying, bomb);

    // The honest bomb is refused by its declared size, the disguised one while unpacking.
    const QPair<QString, QString> cases[] = {{honest, QStringLiteral("declares more than")},
                                             {disguised, QStringLiteral("unpacks to more than")}};
    for (const auto& [path, reason] : cases) {
        const Extraction result = extract(path, limits);
        EXPECT_FALSE(result.ok) << path.toStdString();
        EXPECT_TRUE(TextExtractionError::isCannotRead(result.error)) << result.error.toString().toStdString();
        EXPECT_TRUE(result.error.description.contains(reason)) << result.error.toString().toStdString();
    }
}

TEST_F(TextExtractorTest, KeepsWithinItsLimits)
{
    TextLimits limits;
    limits.maxTextBytes = 10;
    // "aaaaaaaaé": the read limit cuts the two bytes of "é" after its first; the
    // rest is still UTF-8, not a Latin-1 guess.
    Extraction result = extract(write(QStringLiteral("cut.txt"), QByteArray("aaaaaaaaa\xc3\xa9 tail")), limits);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("aaaaaaaaa"));

    limits = {};
    limits.maxOutputChars = 5;
    // The cut falls between the two halves of "🐟": neither half is answered.
    result = extract(write(QStringLiteral("fish.txt"), QStringLiteral("abcd🐟xyz").toUtf8()), limits);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, QStringLiteral("abcd"));

    limits = {};
    limits.maxFileBytes = 100;
    result = extract(write(QStringLiteral("big.pdf"), TextFixtures::pdf({QStringLiteral("too large")})), limits);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(TextExtractionError::isCannotRead(result.error));
}

TEST_F(TextExtractorTest, NeverFollowsPathsFromInsideAnArchive)
{
    // A secret next to the book, which a careless reader would reach through the spine.
    write(QStringLiteral("secret.xhtml"), "<html><body><p>secret</p></body></html>");
    const QByteArray escape = QByteArray("../../../../../../..") + QFile::encodeName(dir.filePath(QStringLiteral("secret.xhtml")));
    const QByteArray book = TextFixtures::zip({
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
        {"OEBPS/content.opf",
         "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
         "<item id=\"two\" href=\"text/chapter%202.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"one\" href=\"text/../text/one.xhtml#start\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"evil\" href=\"" + escape + "\" media-type=\"application/xhtml+xml\"/>"
         "</manifest><spine><itemref idref=\"one\"/><itemref idref=\"evil\"/><itemref idref=\"two\"/></spine></package>"},
        {"OEBPS/text/chapter 2.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Chapter two</p></body></html>"},
        {"OEBPS/text/one.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Chapter one</p></body></html>"},
    });
    const Extraction result = extract(write(QStringLiteral("book.epub"), book));
    ASSERT_TRUE(result.ok) << result.error.toString().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("Chapter one\nChapter two\n"));
}
