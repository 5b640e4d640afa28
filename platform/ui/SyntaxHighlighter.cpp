/*
 * Colours source text line by line with regular expressions chosen by language. Choosing a
 * language builds a Definition of ordered rules, plus start and end patterns where documentation
 * can span lines, and highlights the document again. For each line highlightBlock() has colour()
 * name an element for every character, then turns runs of equal names into formats. The block
 * state carries an open documentation block from one line to the next. elementAt() uses the same
 * scan without formatting anything.
 */
#include "platform/ui/SyntaxHighlighter.h"

#include <QTextCharFormat>
#include <QTextDocument>

namespace {

using Element = ComVantorel_PemmetSyntaxHighlighter;

// Block state of a line that ends within an open documentation block. Other lines get 0, and Qt
// reports -1 as the state before the first line.
constexpr int insideBlock = 1;

QString wordsPattern(const QStringList& words)
{
    // The group makes both word boundaries apply to every alternative, so "if" matches alone but
    // not in "iffy". Words go in unescaped and must not contain characters special to regular
    // expressions.
    return QStringLiteral("\\b(?:%1)\\b").arg(words.join(QLatin1Char('|')));
}

QRegularExpression expression(const QString& pattern)
{
    return QRegularExpression(pattern);
}

// A backslash takes the next character with it, so an escaped quote does not end the string. The
// closing quote is optional, so a string still being typed is coloured too.
const QString doubleQuoted = QStringLiteral(R"("(?:[^"\\]|\\.)*"?)");
// No escapes here, as in the shell: a backslash before the second quote does not stop it from
// ending the string.
const QString singleQuoted = QStringLiteral(R"('[^']*'?)");
const QString escapedSingleQuoted = QStringLiteral(R"('(?:[^'\\]|\\.)*'?)");
// A shell's "#" starts a comment only at the start of a word.
const QString shellComment = QStringLiteral(R"((?:^|(?<=[\s;&|(]))#.*)");
// Unlike shellComment this matches a "#" anywhere; the scan in colour() keeps it out of strings
// that began earlier.
const QString hashComment = QStringLiteral("#.*");
// Digits and special parameters count as one character, so in "$10" just "$1" is coloured, as the
// shell reads it. A "${" without its closing brace runs on to the end of the line.
const QString shellVariable = QStringLiteral(R"(\$(?:\{[^}]*\}?|[A-Za-z_][A-Za-z0-9_]*|[0-9#?@*$!-]))");

const QStringList bourneKeywords{
    QStringLiteral("if"),     QStringLiteral("then"),   QStringLiteral("else"),     QStringLiteral("elif"),
    QStringLiteral("fi"),     QStringLiteral("case"),   QStringLiteral("esac"),     QStringLiteral("for"),
    QStringLiteral("while"),  QStringLiteral("until"),  QStringLiteral("do"),       QStringLiteral("done"),
    QStringLiteral("in"),     QStringLiteral("function"), QStringLiteral("select"), QStringLiteral("return"),
    QStringLiteral("exit"),   QStringLiteral("break"),  QStringLiteral("continue"), QStringLiteral("local"),
    QStringLiteral("export"), QStringLiteral("readonly"), QStringLiteral("declare"), QStringLiteral("shift"),
    QStringLiteral("source"), QStringLiteral("unset"),  QStringLiteral("trap"),     QStringLiteral("eval"),
    QStringLiteral("exec"),   QStringLiteral("set"),    QStringLiteral("test"),     QStringLiteral("echo"),
    QStringLiteral("read"),   QStringLiteral("typeset")};

const QStringList cshKeywords{
    QStringLiteral("if"),     QStringLiteral("then"),  QStringLiteral("else"),   QStringLiteral("endif"),
    QStringLiteral("foreach"), QStringLiteral("end"),  QStringLiteral("while"),  QStringLiteral("switch"),
    QStringLiteral("case"),   QStringLiteral("breaksw"), QStringLiteral("endsw"), QStringLiteral("default"),
    QStringLiteral("set"),    QStringLiteral("setenv"), QStringLiteral("unset"), QStringLiteral("goto"),
    QStringLiteral("exit"),   QStringLiteral("source"), QStringLiteral("echo")};

const QStringList awkKeywords{
    QStringLiteral("BEGIN"), QStringLiteral("END"),   QStringLiteral("if"),     QStringLiteral("else"),
    QStringLiteral("while"), QStringLiteral("for"),   QStringLiteral("do"),     QStringLiteral("break"),
    QStringLiteral("continue"), QStringLiteral("next"), QStringLiteral("exit"), QStringLiteral("return"),
    QStringLiteral("function"), QStringLiteral("getline"), QStringLiteral("print"), QStringLiteral("printf"),
    QStringLiteral("delete"), QStringLiteral("in")};

const QStringList perlKeywords{
    QStringLiteral("my"),    QStringLiteral("our"),   QStringLiteral("local"),  QStringLiteral("sub"),
    QStringLiteral("if"),    QStringLiteral("elsif"), QStringLiteral("else"),   QStringLiteral("unless"),
    QStringLiteral("while"), QStringLiteral("until"), QStringLiteral("for"),    QStringLiteral("foreach"),
    QStringLiteral("last"),  QStringLiteral("next"),  QStringLiteral("return"), QStringLiteral("use"),
    QStringLiteral("require"), QStringLiteral("package"), QStringLiteral("print"), QStringLiteral("die"),
    QStringLiteral("open"),  QStringLiteral("close"), QStringLiteral("defined"), QStringLiteral("undef"),
    QStringLiteral("eq"),    QStringLiteral("ne"),    QStringLiteral("and"),    QStringLiteral("or"),
    QStringLiteral("not")};

const QStringList phpKeywords{
    QStringLiteral("function"), QStringLiteral("if"),     QStringLiteral("else"),   QStringLiteral("elseif"),
    QStringLiteral("while"),    QStringLiteral("for"),    QStringLiteral("foreach"), QStringLiteral("as"),
    QStringLiteral("switch"),   QStringLiteral("case"),   QStringLiteral("break"),  QStringLiteral("continue"),
    QStringLiteral("return"),   QStringLiteral("echo"),   QStringLiteral("print"),  QStringLiteral("class"),
    QStringLiteral("new"),      QStringLiteral("require"), QStringLiteral("include"), QStringLiteral("array"),
    QStringLiteral("isset"),    QStringLiteral("null"),   QStringLiteral("true"),   QStringLiteral("false")};

const QStringList pythonKeywords{
    QStringLiteral("and"),    QStringLiteral("as"),     QStringLiteral("assert"), QStringLiteral("break"),
    QStringLiteral("class"),  QStringLiteral("continue"), QStringLiteral("def"),  QStringLiteral("del"),
    QStringLiteral("elif"),   QStringLiteral("else"),   QStringLiteral("except"), QStringLiteral("False"),
    QStringLiteral("finally"), QStringLiteral("for"),   QStringLiteral("from"),   QStringLiteral("global"),
    QStringLiteral("if"),     QStringLiteral("import"), QStringLiteral("in"),     QStringLiteral("is"),
    QStringLiteral("lambda"), QStringLiteral("None"),   QStringLiteral("not"),    QStringLiteral("or"),
    QStringLiteral("pass"),   QStringLiteral("raise"),  QStringLiteral("return"), QStringLiteral("True"),
    QStringLiteral("try"),    QStringLiteral("while"),  QStringLiteral("with"),   QStringLiteral("yield")};

const QStringList rubyKeywords{
    QStringLiteral("begin"),  QStringLiteral("end"),   QStringLiteral("def"),    QStringLiteral("do"),
    QStringLiteral("if"),     QStringLiteral("elsif"), QStringLiteral("else"),   QStringLiteral("unless"),
    QStringLiteral("while"),  QStringLiteral("until"), QStringLiteral("for"),    QStringLiteral("in"),
    QStringLiteral("case"),   QStringLiteral("when"),  QStringLiteral("then"),   QStringLiteral("return"),
    QStringLiteral("class"),  QStringLiteral("module"), QStringLiteral("require"), QStringLiteral("yield"),
    QStringLiteral("nil"),    QStringLiteral("true"),  QStringLiteral("false"),  QStringLiteral("puts")};

} // namespace

QStringList ComVantorel_PemmetSyntaxHighlighter::elementNames()
{
    return {commentElement, documentationElement, keywordElement, stringElement, variableElement};
}

// Names are compared case-sensitively. One added here without a branch of its own in
// definitionFor() gets the Bourne rules.
QStringList ComVantorel_PemmetSyntaxHighlighter::languageNames()
{
    return {QStringLiteral("bash"), QStringLiteral("sh"),   QStringLiteral("csh"),  QStringLiteral("tcsh"),
            QStringLiteral("zsh"),  QStringLiteral("ksh"),  QStringLiteral("awk"),  QStringLiteral("perl"),
            QStringLiteral("php"),  QStringLiteral("python"), QStringLiteral("ruby")};
}

ComVantorel_PemmetSyntaxHighlighter::ComVantorel_PemmetSyntaxHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
    // Defaults that read on light and dark backgrounds alike.
    colors_ = {{commentElement, QColor(0x6a, 0x8a, 0x35)},  {documentationElement, QColor(0x4a, 0x8a, 0x8a)},
               {keywordElement, QColor(0xb0, 0x3a, 0xa8)},  {stringElement, QColor(0xc4, 0x4a, 0x2c)},
               {variableElement, QColor(0x2f, 0x6f, 0xc6)}};
    // Comes after the colours, because it highlights the document at once and reads them.
    useSyntaxDefinitionForLanguage(fallbackLanguage());
}

void ComVantorel_PemmetSyntaxHighlighter::useSyntaxDefinitionForLanguage(const QString& name)
{
    language_ = languageNames().contains(name) ? name : fallbackLanguage();
    definition_ = definitionFor(language_);
    rehighlight();
}

void ComVantorel_PemmetSyntaxHighlighter::setColorForSyntaxElement(const QColor& color, const QString& element)
{
    // Unknown names are ignored, which keeps colors_ to the listed elements. Each accepted call
    // highlights the whole document again, even when the colour is unchanged.
    if (!elementNames().contains(element))
        return;
    colors_.insert(element, color);
    rehighlight();
}

ComVantorel_PemmetSyntaxHighlighter::Definition ComVantorel_PemmetSyntaxHighlighter::definitionFor(
    const QString& language)
{
    // A language that sets no start and end patterns has no multi-line blocks. Rule order counts
    // when two rules match at the same place, where the earlier one wins.
    Definition definition;
    auto add = [&definition](const QString& pattern, const QString& element) {
        definition.rules.append({expression(pattern), element});
    };
    if (language == QLatin1String("csh") || language == QLatin1String("tcsh")) {
        add(shellComment, commentElement);
        add(doubleQuoted, stringElement);
        add(singleQuoted, stringElement);
        add(shellVariable, variableElement);
        add(wordsPattern(cshKeywords), keywordElement);
    } else if (language == QLatin1String("awk")) {
        add(hashComment, commentElement);
        add(doubleQuoted, stringElement);
        // The dollar stands outside the group, so "$1" and "$NF" are coloured and a bare NF is
        // not.
        add(QStringLiteral(R"(\$(?:[0-9]+|[A-Za-z_]\w*|NF))"), variableElement);
        add(wordsPattern(awkKeywords), keywordElement);
    } else if (language == QLatin1String("perl")) {
        definition.blockStart = expression(QStringLiteral("^=[A-Za-z]"));
        definition.blockEnd = expression(QStringLiteral("^=cut\\b.*"));
        add(hashComment, commentElement);
        add(doubleQuoted, stringElement);
        add(escapedSingleQuoted, stringElement);
        add(QStringLiteral(R"([$@%][A-Za-z_]\w*|\$\w+|\$ARGV\b)"), variableElement);
        add(wordsPattern(perlKeywords), keywordElement);
    } else if (language == QLatin1String("php")) {
        definition.blockStart = expression(QStringLiteral(R"(/\*\*)"));
        definition.blockEnd = expression(QStringLiteral(R"(\*/)"));
        // The lookahead leaves a slash with two stars to the block pattern. This rule works within
        // one line: without a closing mark it ends at the line's end and sets no block state.
        add(QStringLiteral(R"(/\*(?!\*).*?(?:\*/|$))"), commentElement);
        add(QStringLiteral("(?://|#).*"), commentElement);
        add(doubleQuoted, stringElement);
        add(escapedSingleQuoted, stringElement);
        add(QStringLiteral(R"(\$[A-Za-z_]\w*)"), variableElement);
        add(wordsPattern(phpKeywords), keywordElement);
    } else if (language == QLatin1String("python")) {
        // Block patterns win ties in colour(), so three quotes open documentation; the string rule
        // alone would take the first two as an empty string.
        definition.blockStart = expression(QStringLiteral(R"("""|''')"));
        definition.blockEnd = expression(QStringLiteral(R"("""|''')"));
        add(hashComment, commentElement);
        add(doubleQuoted, stringElement);
        add(escapedSingleQuoted, stringElement);
        add(QStringLiteral(R"(\bself\b|\bsys\.argv\b)"), variableElement);
        add(wordsPattern(pythonKeywords), keywordElement);
    } else if (language == QLatin1String("ruby")) {
        definition.blockStart = expression(QStringLiteral("^=begin\\b"));
        definition.blockEnd = expression(QStringLiteral("^=end\\b.*"));
        add(hashComment, commentElement);
        add(doubleQuoted, stringElement);
        add(escapedSingleQuoted, stringElement);
        add(QStringLiteral(R"((?:@@?|\$)[A-Za-z_]\w*|\bARGV\b)"), variableElement);
        add(wordsPattern(rubyKeywords), keywordElement);
    } else {
        // The Bourne family; "##" lines document a script, as its tools read them.
        add(QStringLiteral(R"((?:^|(?<=\s))##.*)"), documentationElement);
        // Must follow the documentation rule: at "##" both can match from the same place, and the
        // first keeps it. In ";##" the documentation rule does not match and this one does.
        add(shellComment, commentElement);
        add(doubleQuoted, stringElement);
        add(singleQuoted, stringElement);
        // A whole command substitution in backquotes counts as a string; variables inside it get
        // no colour of their own.
        add(QStringLiteral("`[^`]*`?"), stringElement);
        add(shellVariable, variableElement);
        add(wordsPattern(bourneKeywords), keywordElement);
    }
    return definition;
}

// Fills "elements" with one name per character of "text", empty where nothing applies, and stores
// the state for the next line. The walk goes left to right and each match moves "position" past
// itself, so coloured spans do not overlap.
void ComVantorel_PemmetSyntaxHighlighter::colour(const QString& text, int previousState, QList<QString>* elements)
{
    elements->fill(QString(), text.size());
    const auto mark = [elements](qsizetype from, qsizetype to, const QString& element) {
        for (qsizetype i = from; i < to; ++i)
            (*elements)[i] = element;
    };
    qsizetype position = 0;
    int state = 0;
    // A default QRegularExpression is valid and its empty pattern matches everywhere, so the
    // pattern text is what tells whether the language has blocks.
    const bool hasBlocks = definition_.blockStart.isValid() && !definition_.blockStart.pattern().isEmpty();
    if (hasBlocks && previousState == insideBlock) {
        // Still inside a block from the line above: everything through the end mark is
        // documentation, and scanning resumes after it. A line without the mark, even an empty
        // one, keeps the block open.
        const QRegularExpressionMatch end = definition_.blockEnd.match(text);
        position = end.hasMatch() ? end.capturedEnd() : text.size();
        state = end.hasMatch() ? 0 : insideBlock;
        mark(0, position, documentationElement);
    }
    while (position < text.size() && state == 0) {
        // The earliest match wins, the first rule among equals: a "#" inside
        // a string is no comment.
        qsizetype bestStart = text.size();
        qsizetype bestEnd = text.size();
        QString bestElement;
        bool opensBlock = false;
        if (hasBlocks) {
            // Matching from an offset into the full line, rather than on its cut-off rest, keeps
            // "^" tied to the real line start and lets lookbehinds see the character before
            // "position".
            const QRegularExpressionMatch start = definition_.blockStart.match(text, position);
            if (start.hasMatch()) {
                // Sought after the opening mark, since in Python the same quotes do both and would
                // close themselves.
                const QRegularExpressionMatch end = definition_.blockEnd.match(text, start.capturedEnd());
                bestStart = start.capturedStart();
                bestEnd = end.hasMatch() ? end.capturedEnd() : text.size();
                bestElement = documentationElement;
                opensBlock = !end.hasMatch();
            }
        }
        for (const Rule& rule : std::as_const(definition_.rules)) {
            const QRegularExpressionMatch match = rule.pattern.match(text, position);
            // A tie stays with the block or the earlier rule. Empty matches are refused because
            // they would not advance "position". In the bash line echo "a # b", once echo is done
            // the string starts at 5 and the "#" at 8, so the string wins and scanning goes on at
            // 12.
            if (match.hasMatch() && match.capturedLength() > 0 && match.capturedStart() < bestStart) {
                bestStart = match.capturedStart();
                bestEnd = match.capturedEnd();
                bestElement = rule.element;
                opensBlock = false;
            }
        }
        if (bestElement.isEmpty())
            break;
        mark(bestStart, bestEnd, bestElement);
        position = bestEnd;
        if (opensBlock)
            state = insideBlock;
    }
    // Qt goes on to highlight the next line when this value differs from the line's former state,
    // so opening or closing a block recolours the text below it.
    setCurrentBlockState(state);
}

void ComVantorel_PemmetSyntaxHighlighter::highlightBlock(const QString& text)
{
    QList<QString> elements;
    colour(text, previousBlockState(), &elements);
    // Equal neighbours are joined into one format: "if x" in bash gives a single two-character
    // run, and the unnamed rest gets none.
    for (qsizetype i = 0; i < elements.size();) {
        qsizetype end = i + 1;
        while (end < elements.size() && elements.at(end) == elements.at(i))
            ++end;
        if (!elements.at(i).isEmpty()) {
            QTextCharFormat format;
            format.setForeground(colors_.value(elements.at(i)));
            if (elements.at(i) == documentationElement)
                format.setFontItalic(true);
            setFormat(int(i), int(end - i), format);
        }
        i = end;
    }
}

// Runs the scan on a line that need not be in the document. A previousState of 1 asks as though a
// documentation block were already open, in languages that have them; a position outside the line
// gives an empty name.
QString ComVantorel_PemmetSyntaxHighlighter::elementAt(const QString& line, int position, int previousState)
{
    QList<QString> elements;
    colour(line, previousState, &elements);
    return elements.value(position);
}
