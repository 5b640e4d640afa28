/*
 * Packs lists of pattern elements into keyed-archive bytes, reads them back and names the types
 * they travel under. Both readers go through unarchiveList, which bounds the size, registers the
 * token classes, decodes and insists on a list at the root; each reader then tests the elements by
 * its own rule. A failed check leaves through refuse, so the caller gets nullopt and the reason
 * goes to its error.
 */
#include "pane/tokens/TokenPasteboard.h"

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FormatToken.h"
#include "model/tokens/Registration.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

namespace {

const QString errorDomain = QStringLiteral("Ferlo");
constexpr long long unreadableCode = 902;

std::optional<platform::Array> refuse(platform::Error* error, const QString& reason)
{
    platform::fail(error, {errorDomain, unreadableCode, reason});
    return std::nullopt;
}

// Turns exceptions from the unarchiver into an error, so unarchiveList has one kind of failure to
// handle. A failure comes back as an empty value, so the caller has to look at the error and not
// at the value.
platform::Value decode(const QByteArray& data, const QStringList& allowed, platform::Error* error)
{
    try {
        return platform::KeyedUnarchiver::unarchivedObject(data, allowed, error);
    } catch (const platform::FerloException& exception) {
        platform::fail(error, {errorDomain, unreadableCode, exception.reason()});
    } catch (const std::exception& exception) {
        platform::fail(error, {errorDomain, unreadableCode, QString::fromLocal8Bit(exception.what())});
    }
    return {};
}

} // namespace

QString ComVantorel_FerloTokenPasteboard::pboardType(const QString& tokenClassName)
{
    return tokenClassName + QStringLiteral("PboardType");
}

QString ComVantorel_FerloTokenPasteboard::mimeType(const QString& tokenClassName)
{
    return QStringLiteral("application/x-") + pboardType(tokenClassName);
}

QByteArray ComVantorel_FerloTokenPasteboard::archiveElements(const platform::Array& elements)
{
    // Registered on archiving as well as on decoding, so neither depends on the other having run
    // first.
    ferloRegisterTokenClasses();
    return platform::KeyedArchiver::archivedData(platform::Value(elements));
}

namespace {

// The list a bounded decode of `data` holds, allowing `classes` besides the plain values.
std::optional<platform::Array> unarchiveList(const QByteArray& data, const QStringList& classes, platform::Error* error)
{
    // Checked before any decoding. Exactly 1 MiB still passes; the shift turns bytes into KiB, so
    // 2,097,152 bytes are reported as 2048.
    if (data.size() > ComVantorel_FerloTokenPasteboard::maxArchiveSize)
        return refuse(error,
                      QStringLiteral("the data is %1 KiB, more than patterns ever take.").arg(data.size() >> 10));
    ferloRegisterTokenClasses();
    QStringList allowed = platform::KeyedUnarchiver::standardValueClasses();
    allowed << classes;
    // Decoding reports into a local error, which can be tested whatever the caller passed; its
    // description then goes out under this file's own domain and code.
    platform::Error decodeError;
    const platform::Value root = decode(data, allowed, &decodeError);
    if (decodeError.isSet())
        return refuse(error, decodeError.description);
    if (!root.isArray())
        return refuse(error, QStringLiteral("the data holds something other than a pattern."));
    return root.toArray();
}

} // namespace

QString ComVantorel_FerloTokenPasteboard::tagMimeType()
{
    return mimeType(QStringLiteral("ComVantorel_FerloTagField"));
}

std::optional<platform::Array> ComVantorel_FerloTokenPasteboard::unarchiveTagElements(const QByteArray& data,
                                                                                      platform::Error* error)
{
    std::optional<platform::Array> elements
        = unarchiveList(data, {ComVantorel_FerloDynamicTagToken::archivedClassName()}, error);
    if (!elements)
        return std::nullopt;
    // Null is a legal element here, unlike in unarchiveElements. An empty list passes the loop and
    // comes back as an empty array, which is distinct from nullopt.
    for (const platform::Value& element : *elements)
        if (!element.isString() && !element.isNull() && !element.as<ComVantorel_FerloDynamicTagToken>())
            return refuse(error, QStringLiteral("the tags hold something other than tags."));
    return elements;
}

std::optional<platform::Array> ComVantorel_FerloTokenPasteboard::unarchiveElements(const QByteArray& data,
                                                                                   const QString& tokenClassName,
                                                                                   platform::Error* error,
                                                                                   const QStringList& alsoAllowed)
{
    const std::optional<platform::Array> list = unarchiveList(data, QStringList{tokenClassName} << alsoAllowed, error);
    if (!list)
        return std::nullopt;
    const platform::Array& elements = *list;
    // This asks only for some ComVantorel_FerloFormatToken; narrowing to tokenClassName and
    // alsoAllowed is left to the class list given to the decode.
    for (const platform::Value& element : elements)
        if (!element.isString() && !element.as<ComVantorel_FerloFormatToken>())
            return refuse(error, QStringLiteral("the pattern holds something other than text and tokens."));
    return elements;
}
