/*
 * Shows format tokens by their display values and moves them over the clipboard for fields of one
 * token class. Reading looks for the field's own type, then for an also accepted class, then for
 * plain text. Tokens read from an archive pass through tieCustomTokens, which links references to
 * the rule's custom tokens by name and drops those without a match. On insertion each format token
 * is copied.
 */
#include "pane/tokens/TokenFieldDelegate.h"

#include "model/tokens/MatchToken.h"
#include "pane/tokens/TokenPasteboard.h"
#include "pemmet/Logging.h"

#include <QApplication>
#include <QMimeData>

namespace {

using TokenPtr = ComVantorel_FerloTokenFieldDelegate::TokenPtr;

// A token that takes its value from a custom token (the custom token itself excepted).
bool refersToCustomToken(const ComVantorel_FerloFormatToken& token)
{
    // Tested first, so a custom token never counts as a reference, whatever its name.
    if (token.isCustomMatchToken())
        return false;
    // The prefix counts too, as a token can refer to a custom token by name without reporting
    // itself as a reference.
    return token.isReferencingToken() || token.name().startsWith(ComVantorel_FerloMatchToken::customTokenPrefix);
}

// The first match wins when names repeat; null entries are skipped, and no match gives null.
TokenPtr customTokenNamed(const QList<TokenPtr>& customTokens, const QString& name)
{
    for (const TokenPtr& token : customTokens)
        if (token && token->name() == name)
            return token;
    return nullptr;
}

} // namespace

ComVantorel_FerloTokenFieldDelegate::ComVantorel_FerloTokenFieldDelegate(QString tokenClassName)
    : tokenClassName_(std::move(tokenClassName))
{
}

QString ComVantorel_FerloTokenFieldDelegate::mimeType() const
{
    return ComVantorel_FerloTokenPasteboard::mimeType(tokenClassName_);
}

QString ComVantorel_FerloTokenFieldDelegate::displayString(const platform::ObjectPtr& token) const
{
    const auto formatToken = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token);
    // Whatever is not a format token, null included, is left to the base class.
    return formatToken ? formatToken->displayValue() : TokenFieldDelegate::displayString(token);
}

QString ComVantorel_FerloTokenFieldDelegate::helpText(const platform::ObjectPtr& token) const
{
    const auto formatToken = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token);
    return formatToken ? formatToken->helpText() : QString();
}

void ComVantorel_FerloTokenFieldDelegate::writeElements(const platform::Array& elements, QMimeData& mime) const
{
    const QByteArray archive = ComVantorel_FerloTokenPasteboard::archiveElements(elements);
    // Without an archive only the text is offered, and a paste then takes the text path.
    if (!archive.isEmpty())
        mime.setData(mimeType(), archive);
    mime.setText(displayText(elements));
}

bool ComVantorel_FerloTokenFieldDelegate::canReadElements(const QMimeData& mime) const
{
    // This promises only that reading is worth a try: readElements can still refuse an archive or
    // find nothing in the text.
    return mime.hasFormat(mimeType()) || !acceptedOtherType(mime).isEmpty() || mime.hasText();
}

QString ComVantorel_FerloTokenFieldDelegate::acceptedOtherType(const QMimeData& mime) const
{
    // The order of the accepted classes decides when the data carries several of their types.
    for (const QString& className : alsoAccepted_)
        if (mime.hasFormat(ComVantorel_FerloTokenPasteboard::mimeType(className)))
            return className;
    return QString();
}

platform::Array ComVantorel_FerloTokenFieldDelegate::readElements(const QMimeData& mime)
{
    // The field's own type wins: another class is looked for only when it is absent, so an empty
    // name here means either that or that nothing was found.
    const QString other = mime.hasFormat(mimeType()) ? QString() : acceptedOtherType(mime);
    if (!mime.hasFormat(mimeType()) && other.isEmpty()) {
        const platform::Array text = TokenFieldDelegate::readElements(mime);
        // Text offered yet none to be read: nothing goes in, and the log says why.
        if (text.isEmpty() && mime.hasText())
            PemmetLog(QStringLiteral("Error reading string data from pasteboard."));
        return text;
    }
    const QString type = other.isEmpty() ? mimeType() : ComVantorel_FerloTokenPasteboard::mimeType(other);
    platform::Error error;
    // The class name has to belong to the type just read, so both switch together. The also
    // accepted classes are passed along because their tokens may sit inside the archive.
    std::optional<platform::Array> elements = ComVantorel_FerloTokenPasteboard::unarchiveElements(
        mime.data(type), other.isEmpty() ? tokenClassName_ : other, &error, alsoAccepted_);
    // A refused archive ends the paste; the text next to it is not tried.
    if (!elements) {
        PemmetLog(QStringLiteral("Refused pasted tokens: %1").arg(error.description));
        beep();
        return {};
    }
    // Runs before the elements are handed out, as it changes the array. It beeps once however many
    // tokens were left out.
    if (tieCustomTokens(*elements))
        beep();
    return *elements;
}

platform::Array ComVantorel_FerloTokenFieldDelegate::elementsToInsert(const platform::Array& elements,
                                                                      qsizetype position)
{
    (void)position;
    platform::Array copies;
    for (const platform::Value& element : elements) {
        const auto token = element.as<ComVantorel_FerloFormatToken>();
        // Elements that are no format tokens, such as text, go in as they are.
        copies.append(token ? platform::Value(token->copy()) : element);
    }
    return copies;
}

bool ComVantorel_FerloTokenFieldDelegate::tieCustomTokens(platform::Array& elements) const
{
    // With no source of custom tokens nothing can be checked, so references stay as they came. A
    // source that returns an empty list is different: then every reference is dropped.
    if (!customTokens_)
        return false;
    const QList<TokenPtr> customTokens = customTokens_();
    platform::Array kept;
    bool leftOut = false;
    for (const platform::Value& element : elements) {
        const auto token = element.as<ComVantorel_FerloFormatToken>();
        // Ordinary tokens and text keep their place. If the rule has only "Year", then text and
        // references to "Year" and "Month" come out as the text and the "Year" reference, and the
        // result is true.
        if (!token || !refersToCustomToken(*token)) {
            kept.append(element);
            continue;
        }
        const TokenPtr custom = customTokenNamed(customTokens, token->name());
        if (!custom) {
            leftOut = true;
            continue;
        }
        // Points the token at the rule's own object, since later deletions and renames are matched
        // by pointer.
        token->setSourceToken(custom);
        kept.append(element);
    }
    elements = kept;
    return leftOut;
}

void ComVantorel_FerloTokenFieldDelegate::beep() const
{
    if (beep_)
        beep_();
    else
        QApplication::beep();
}
