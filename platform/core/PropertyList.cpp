#include "platform/core/PropertyList.h"

#include "platform/core/BinaryPropertyListCheck.h"
#include "platform/core/BinaryPropertyListWriter.h"
#include "platform/core/PropertyListMarkers.h"
#include "platform/core/PropertyListWalker.h"
#include "platform/core/PropertyListXmlReader.h"
#include "platform/core/PropertyListXmlWriter.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

constexpr long long malformed = 2;

Error plistError(long long code, const QString& description)
{
    return Error{QStringLiteral("PropertyList"), code, description};
}

// Copies and frees a buffer of plist_to_xml() or plist_to_bin().
QByteArray takeBuffer(char* buffer, uint32_t length, void (*release)(char*))
{
    QByteArray bytes(buffer, static_cast<qsizetype>(length));
    release(buffer);
    return bytes;
}

// ---------------------------------------------------------------- reading binary

// A node's own binary encoding: libplist's getters lose what its binary
// writer keeps (the sign of fractional dates, dates beyond int32, the width
// of an integer), so the exact value is read back from the one object list.
QByteArray encodedObject(plist_t node)
{
    char* buffer = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &buffer, &length);
    if (!buffer)
        return QByteArray();
    return takeBuffer(buffer, length, plist_to_bin_free).mid(8);
}

quint64 bigEndian(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    quint64 value = 0;
    for (qsizetype i = from; i < from + count && i < bytes.size(); ++i)
        value = (value << 8) | static_cast<uchar>(bytes[i]);
    return value;
}

// The getter answers int32 seconds truncated toward zero and the magnitude of
// the fraction in microseconds, which cannot tell -0.5 from 0.5 nor hold a
// date beyond int32 (those read as INT32_MIN). A whole second inside the
// range is taken from the getter (a fraction below a microsecond would be
// lost there); everything else is read exactly from the node's encoding.
Date exactDate(plist_t node)
{
    int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    if (microseconds == 0 && seconds != std::numeric_limits<int32_t>::min()
        && seconds != std::numeric_limits<int32_t>::max())
        return Date(seconds);
    const QByteArray object = encodedObject(node);
    const quint64 bits = bigEndian(object, 1, 8);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return Date(value);
}

Value integer(plist_t node)
{
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    if (value <= static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
        return static_cast<qint64>(value);
    // Either a negative number or an unsigned one beyond qint64 (a 16-byte integer).
    const QByteArray object = encodedObject(node);
    if (!object.isEmpty() && static_cast<uchar>(object[0]) == 0x14)
        return static_cast<double>(value);
    return static_cast<qint64>(value);
}

class BinaryReader {
public:
    Value convert(plist_t node, int level)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return b != 0;
        }
        case PLIST_UINT: return integer(node);
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return d;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            return QString::fromUtf8(s, static_cast<qsizetype>(length));
        }
        case PLIST_DATE: return exactDate(node);
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* d = plist_get_data_ptr(node, &length);
            return QByteArray(d, static_cast<qsizetype>(length));
        }
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return Uid{uid};
        }
        case PLIST_ARRAY: return array(node, level + 1);
        case PLIST_DICT: return dictionary(node, level + 1);
        default: fail(QStringLiteral("an object of an unknown kind")); return Value();
        }
    }

    QString failure;

private:
    void fail(const QString& message)
    {
        if (failure.isEmpty())
            failure = message;
    }

    Value array(plist_t node, int level)
    {
        if (!plistmarkers::mayOpen(false, level)) {
            fail(plistmarkers::tooDeep());
            return Value();
        }
        std::vector<Value> values;
        values.reserve(plist_array_get_size(node));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        for (plist_t item = nullptr;;) {
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            Value value = convert(item, level);
            if (value.isNull())
                break;
            values.push_back(std::move(value));
        }
        std::free(iter);
        return failure.isEmpty() ? Value(Array(std::move(values))) : Value();
    }

    Value dictionary(plist_t node, int level)
    {
        if (!plistmarkers::mayOpen(true, level)) {
            fail(plistmarkers::tooDeep());
            return Value();
        }
        Dictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (bool more = true; more;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            Value value = item ? convert(item, level) : Value();
            more = !value.isNull();
            if (more)
                dictionary.setValue(QString::fromUtf8(key), std::move(value));
            std::free(key);
        }
        std::free(iter);
        if (!failure.isEmpty())
            return Value();
        Value value = plistmarkers::resolve(std::move(dictionary), false, level);
        if (value.isNull())
            fail(plistmarkers::tooDeep());
        return value;
    }
};

Value readBinary(const QByteArray& data, Error* error)
{
    if (static_cast<quint64>(data.size()) > std::numeric_limits<uint32_t>::max()) {
        fail(error, plistError(malformed, QStringLiteral("Binary property list too large")));
        return Value();
    }
    if (!BinaryPropertyListCheck::check(data, PropertyList::maxDepth + 1, error))
        return Value();
    plist_t root = nullptr;
    plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root) {
        fail(error, plistError(malformed, QStringLiteral("Malformed binary property list")));
        return Value();
    }
    Node owner(root);
    BinaryReader reader;
    Value value = reader.convert(root, 0);
    if (value.isNull())
        fail(error, plistError(malformed, QStringLiteral("Malformed binary property list: ") + reader.failure));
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

Value PropertyList::read(const QByteArray& data, Error* error, PropertyListFormat* format)
{
    const bool binary = data.startsWith("bplist");
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    if (data.isEmpty()) {
        fail(error, plistError(malformed, QStringLiteral("Empty property list")));
        return Value();
    }
    return binary ? readBinary(data, error) : PropertyListXmlReader::read(data, error);
}

} // namespace platform
