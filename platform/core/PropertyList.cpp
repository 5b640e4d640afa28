/*
 * Chooses the code for each format and passes its errors on. To write, a PropertyListWalker goes
 * through the value and drives the writer of the wanted format, whose result is taken only after a
 * complete walk. To read, the first bytes decide between the binary path, which checks the
 * structure before decoding, and the XML reader.
 */
#include "platform/core/PropertyList.h"

#include "platform/core/BinaryPropertyListCheck.h"
#include "platform/core/BinaryPropertyListReader.h"
#include "platform/core/BinaryPropertyListWriter.h"
#include "platform/core/PropertyListMarkers.h"
#include "platform/core/PropertyListWalker.h"
#include "platform/core/PropertyListXmlReader.h"
#include "platform/core/PropertyListXmlWriter.h"

namespace platform {

namespace {

constexpr long long malformed = 2;

Error plistError(long long code, const QString& description)
{
    return Error{QStringLiteral("PropertyList"), code, description};
}

Value readBinary(const QByteArray& data, Error* error)
{
    // One level more than maxDepth, since a date marker is a dictionary in the bytes but counts as
    // a scalar: inside an array at level 512 it sits at level 513.
    if (!BinaryPropertyListCheck::check(data, PropertyList::maxDepth + 1, error))
        return Value();
    QString failure;
    Value value = BinaryPropertyListReader::read(data, &failure);
    if (value.isNull())
        fail(error, plistError(malformed, QStringLiteral("Malformed binary property list: ") + failure));
    return value;
}

template <typename Writer>
QByteArray encode(const Value& root, PropertyListFormat format, Error* error)
{
    Writer writer;
    PropertyListWalker walker(format, writer);
    if (walker.walk(root))
        return writer.finish();
    fail(error, walker.error);
    return QByteArray();
}

} // namespace

QByteArray PropertyList::write(const Value& root, PropertyListFormat format, Error* error)
{
    return format == PropertyListFormat::Xml ? encode<PropertyListXmlWriter>(root, format, error)
                                             : encode<BinaryPropertyListWriter>(root, format, error);
}

bool PropertyList::writeXml(const Value& root, const std::function<bool(const QByteArray&)>& sink, Error* error)
{
    PropertyListXmlWriter writer(sink);
    PropertyListWalker walker(PropertyListFormat::Xml, writer);
    // Pieces the sink took before a refusal stay with it, so after false the caller must drop
    // them.
    if (!walker.walk(root))
        return fail(error, walker.error);
    return writer.finishChunks();
}

Value PropertyList::read(const QByteArray& data, Error* error, PropertyListFormat* format)
{
    const bool binary = data.startsWith("bplist");
    // Told before any check, so a failed read sets it too; empty data counts as Xml.
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    if (data.isEmpty()) {
        fail(error, plistError(malformed, QStringLiteral("Empty property list")));
        return Value();
    }
    return binary ? readBinary(data, error) : PropertyListXmlReader::read(data, error);
}

} // namespace platform
