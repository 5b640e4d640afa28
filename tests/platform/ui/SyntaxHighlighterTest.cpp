/*
 * Checks the highlighter in two ways: by asking for the element at one character of a lone line,
 * and by reading the colours it leaves in a real document. The first way passes the state of the
 * preceding line by hand, so a case can start in the middle of a documentation block. The second
 * way leaves it to the highlighter to carry that state from line to line. In both, the language is
 * chosen before the result is read.
 */
#include "platform/ui/SyntaxHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using Highlighter = ComVantorel_PemmetSyntaxHighlighter;

TEST(SyntaxHighlighter, ColoursWhatAUserReadsAsEachElement)
{
    struct Case {
        const char* language;
        QString line;
        QString at;  // the text whose first character is checked
        QString element;
        // -1 is the state Qt reports when no earlier line has set one. Two Perl cases pass 1
        // instead, so that a line such as "still documentation" is read as the inside of a block
        // opened further up.
        int previousState = -1;
    };
    // The expected answer for plain text that belongs to no element.
    const QString none;
    const QList<Case> cases{
        {"bash", QStringLiteral("if [ -f \"$1\" ]; then # a comment"), QStringLiteral("if"), Highlighter::keywordElement},
        {"bash", QStringLiteral("if [ -f \"$1\" ]; then # a comment"), QStringLiteral("# a"), Highlighter::commentElement},
        {"bash", QStringLiteral("echo \"a # b\""), QStringLiteral("# b"), Highlighter::stringElement},
        {"bash", QStringLiteral("echo ${#name} $HOME"), QStringLiteral("#name"), Highlighter::variableElement},
        {"bash", QStringLiteral("echo ${#name} $HOME"), QStringLiteral("$HOME"), Highlighter::variableElement},
        {"bash", QStringLiteral("## Moves invoices"), QStringLiteral("Moves"), Highlighter::documentationElement},
        {"bash", QStringLiteral("grep -v a#b file"), QStringLiteral("#b"), none},
        {"perl", QStringLiteral("my $name = $ARGV[0];"), QStringLiteral("$name"), Highlighter::variableElement},
        {"perl", QStringLiteral("still documentation"), QStringLiteral("still"), Highlighter::documentationElement, 1},
        {"perl", QStringLiteral("=cut"), QStringLiteral("=cut"), Highlighter::documentationElement, 1},
        {"python", QStringLiteral("import sys  # args"), QStringLiteral("import"), Highlighter::keywordElement},
        {"python", QStringLiteral("\"\"\"Checks a file."), QStringLiteral("Checks"), Highlighter::documentationElement},
        {"ruby", QStringLiteral("puts ARGV[0] if @ok"), QStringLiteral("@ok"), Highlighter::variableElement},
        {"php", QStringLiteral("echo $argv[1]; // done"), QStringLiteral("// done"), Highlighter::commentElement},
        {"awk", QStringLiteral("BEGIN { print $1 }"), QStringLiteral("$1"), Highlighter::variableElement},
        // A language it does not know colours as bash.
        {"fish", QStringLiteral("if test -f $argv # x"), QStringLiteral("if"), Highlighter::keywordElement},
        {"fish", QStringLiteral("if test -f $argv # x"), QStringLiteral("# x"), Highlighter::commentElement},
    };
    QTextDocument document;
    Highlighter highlighter(&document);
    for (const Case& c : cases) {
        highlighter.useSyntaxDefinitionForLanguage(QString::fromLatin1(c.language));
        // The first occurrence is taken, so the searched text must be long enough to name the
        // right spot: "#b" in "grep -v a#b file" gives 9, a # inside a word, which starts no
        // comment.
        const int position = int(c.line.indexOf(c.at));
        ASSERT_GE(position, 0) << c.language;
        EXPECT_EQ(highlighter.elementAt(c.line, position, c.previousState), c.element)
            << c.language << ": " << c.line.toStdString() << " at " << c.at.toStdString();
    }
    // The name reported afterwards is that of the definition in use, not the one asked for.
    highlighter.useSyntaxDefinitionForLanguage(QStringLiteral("fish"));
    EXPECT_EQ(highlighter.language(), QStringLiteral("bash"));
}

TEST(SyntaxHighlighter, DocumentationCarriesOverLinesInTheDocument)
{
    QTextDocument document(QStringLiteral("print 1;\n=pod\nAbout it\n=cut\nprint 2;"));
    Highlighter highlighter(&document);
    highlighter.useSyntaxDefinitionForLanguage(QStringLiteral("perl"));
    const auto colourOfLine = [&document](int line) {
        const QTextBlock block = document.findBlockByNumber(line);
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        // Takes the first coloured run of the line. A line without any gives an invalid colour,
        // which differs from the documentation colour too.
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    };
    const QColor documentation = highlighter.colorForSyntaxElement(Highlighter::documentationElement);
    // No events are processed before this, so the colours must already be in place once the
    // language is chosen.
    EXPECT_EQ(colourOfLine(2), documentation);
    EXPECT_EQ(colourOfLine(3), documentation);
    EXPECT_NE(colourOfLine(4), documentation);
}
