#include "platform/text/HtmlTextExtractor.h"

#include "platform/text/CharsetDecoder.h"
#include "platform/text/HtmlEntities.h"
#include "platform/text/TextAccumulator.h"

#include <QLatin1StringView>

#include <cctype>

namespace platform {

namespace {

// Declarations are looked for where browsers look: in the first kilobyte.
constexpr qsizetype charsetPrescanBytes = 1024;
constexpr qsizetype longestTagName = 32;
constexpr qsizetype longestCharsetName = 40;

bool isHtmlSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isTagNameChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <std::size_t N>
bool isOneOf(QLatin1StringView name, const char* const (&names)[N])
{
    for (const char* candidate : names) {
        if (name == QLatin1StringView(candidate))
            return true;
    }
    return false;
}

// Elements whose content is code or markup for later, never text a reader sees.
const char* const hiddenContentElements[] = {"script", "style", "template", "noscript"};
// Elements that stand on lines of their own.
const char* const blockElements[] = {
    "address", "article", "aside", "blockquote", "body", "caption", "dd", "details", "dialog", "div", "dl", "dt",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header",
    "hr", "html", "legend", "li", "main", "nav", "ol", "option", "p", "pre", "section", "summary", "table",
    "tbody", "tfoot", "thead", "title", "tr", "ul",
};

// One pass over a document. Positions only move forward, and every skip looks
// for a fixed terminator, so the time is linear in the size of the document.
class HtmlScanner {
public:
    HtmlScanner(QStringView html, TextAccumulator* out) : html_(html), out_(out) {}

    void run()
    {
        while (pos_ < html_.size() && !out_->isFull()) {
            const char16_t c = html_[pos_].unicode();
            if (c == '<')
                markup();
            else if (c == '&')
                reference();
            else if (isHtmlSpace(c) && preDepth_ == 0)
                whiteSpace();
            else
                textRun();
        }
    }

private:
    void put(QStringView text)
    {
        if (pendingSpace_) {
            out_->separateWords();
            pendingSpace_ = false;
        }
        out_->append(text);
    }

    void textRun()
    {
        const qsizetype start = pos_;
        ++pos_;
        while (pos_ < html_.size()) {
            const char16_t c = html_[pos_].unicode();
            if (c == '<' || c == '&' || (isHtmlSpace(c) && preDepth_ == 0))
                break;
            ++pos_;
        }
        put(html_.sliced(start, pos_ - start));
    }

    void whiteSpace()
    {
        while (pos_ < html_.size() && isHtmlSpace(html_[pos_].unicode()))
            ++pos_;
        pendingSpace_ = true;
    }

    void reference()
    {
        char32_t codePoint = 0;
        const qsizetype length = HtmlEntities::decode(html_.sliced(pos_ + 1), &codePoint);
        if (length == 0) {
            put(html_.sliced(pos_, 1));
            ++pos_;
            return;
        }
        if (pendingSpace_) {
            out_->separateWords();
            pendingSpace_ = false;
        }
        out_->appendCodePoint(codePoint);
        pos_ += 1 + length;
    }

    // Moves past `terminator` (or to the end when it never comes); answers where it started.
    qsizetype skipPast(QLatin1StringView terminator, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        const qsizetype found = html_.indexOf(terminator, pos_, cs);
        pos_ = found < 0 ? html_.size() : found + terminator.size();
        return found < 0 ? html_.size() : found;
    }

    void markup()
    {
        const QStringView rest = html_.sliced(pos_);
        if (rest.startsWith(QLatin1StringView("<!--"))) {
            pos_ += 4;
            skipPast(QLatin1StringView("-->"));
        } else if (rest.startsWith(QLatin1StringView("<![CDATA["))) {
            pos_ += 9;
            const qsizetype start = pos_;
            const qsizetype end = skipPast(QLatin1StringView("]]>"));
            put(html_.sliced(start, end - start));
        } else if (rest.startsWith(QLatin1StringView("<!")) || rest.startsWith(QLatin1StringView("<?"))) {
            skipPast(QLatin1StringView(">"));
        } else if (rest.size() > 2 && rest[1] == QLatin1Char('/') && isAsciiLetter(rest[2].unicode())) {
            pos_ += 2;
            tag(true);
        } else if (rest.size() > 1 && isAsciiLetter(rest[1].unicode())) {
            pos_ += 1;
            tag(false);
        } else {
            put(rest.first(1));
            ++pos_;
        }
    }

    void tag(bool closing)
    {
        const qsizetype start = pos_;
        while (pos_ < html_.size() && isTagNameChar(html_[pos_].unicode()))
            ++pos_;
        const QByteArray name = html_.sliced(start, qMin(pos_ - start, longestTagName)).toLatin1().toLower();
        skipAttributes();
        element(QLatin1StringView(name), closing);
    }

    // Attribute values may hold '>' inside quotes; a quote left open runs to the end.
    void skipAttributes()
    {
        while (pos_ < html_.size()) {
            const char16_t c = html_[pos_].unicode();
            ++pos_;
            if (c == '>')
                return;
            if (c == '"')
                skipPast(QLatin1StringView("\""));
            else if (c == '\'')
                skipPast(QLatin1StringView("'"));
        }
    }

    void element(QLatin1StringView name, bool closing)
    {
        if (!closing && isOneOf(name, hiddenContentElements)) {
            // The content ends at the matching end tag, whatever it looks like.
            const QByteArray endTag = "</" + QByteArray(name.data(), name.size());
            const qsizetype found = html_.indexOf(QLatin1StringView(endTag), pos_, Qt::CaseInsensitive);
            pos_ = found < 0 ? html_.size() : found;
            return;
        }
        if (name == QLatin1StringView("br")) {
            out_->append(QLatin1Char('\n'));
            pendingSpace_ = false;
        } else if (name == QLatin1StringView("td") || name == QLatin1StringView("th")) {
            if (!closing && !out_->isEmpty() && out_->lastChar() != QLatin1Char('\n'))
                out_->append(QLatin1Char('\t'));
            pendingSpace_ = false;
        } else if (isOneOf(name, blockElements)) {
            out_->endLine();
            pendingSpace_ = false;
        }
        if (name == QLatin1StringView("pre"))
            preDepth_ = closing ? qMax(0, preDepth_ - 1) : preDepth_ + 1;
    }

    QStringView html_;
    TextAccumulator* out_;
    qsizetype pos_ = 0;
    int preDepth_ = 0;
    bool pendingSpace_ = false;
};

QByteArray charsetNameAt(QByteArrayView text, qsizetype pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '=' || text[pos] == '"' || text[pos] == '\''))
        ++pos;
    const qsizetype start = pos;
    while (pos < text.size() && pos - start < longestCharsetName) {
        const char c = text[pos];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':'))
            break;
        ++pos;
    }
    return text.sliced(start, pos - start).toByteArray();
}

} // namespace

bool HtmlTextExtractor::looksLikeHtml(QByteArrayView head)
{
    const qsizetype bom = CharsetDecoder::byteOrderMarkLength(head);
    QByteArray start = head.sliced(bom).first(qMin(head.size() - bom, charsetPrescanBytes)).toByteArray().toLower().trimmed();
    if (start.startsWith("<?xml")) {
        const qsizetype end = start.indexOf("?>");
        if (end < 0)
            return false;
        start = start.sliced(end + 2).trimmed();
    }
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

QByteArray HtmlTextExtractor::declaredCharset(QByteArrayView head)
{
    const QByteArray start = head.first(qMin(head.size(), charsetPrescanBytes)).toByteArray().toLower();
    QByteArray name;
    qsizetype at = start.indexOf("charset=");
    if (at >= 0) {
        name = charsetNameAt(start, at + 7);
    } else if (start.startsWith("<?xml")) {
        at = start.indexOf("encoding");
        const qsizetype end = start.indexOf("?>");
        if (at >= 0 && (end < 0 || at < end))
            name = charsetNameAt(start, at + 8);
    }
    // A document that could say "UTF-16" in ASCII is not UTF-16, and the Latin-1
    // labels have meant Windows-1252 on the web for decades.
    if (name.startsWith("utf-16") || name.startsWith("utf-32"))
        return "utf-8";
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii" || name == "iso8859-1")
        return "windows-1252";
    if (name == "x-user-defined")
        return {};
    return name;
}

void HtmlTextExtractor::extract(QByteArrayView bytes, TextAccumulator* out)
{
    const QString html = CharsetDecoder::decode(bytes, declaredCharset(bytes));
    extractText(html, out);
}

void HtmlTextExtractor::extractText(QStringView html, TextAccumulator* out)
{
    HtmlScanner(html, out).run();
}

} // namespace platform
