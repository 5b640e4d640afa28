#include "platform/ipc/DBusCodec.h"

#include "platform/ipc/IpcError.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <vector>

namespace platform {

namespace {

const QString dateTag = QStringLiteral("date");
const QString nullTag = QStringLiteral("null");
const QString dateSignature = QStringLiteral("(sd)");
const QString nullSignature = QStringLiteral("(s)");

// Where in a value the codec is, kept on the stack and spelled out only when
// something fails there: ["key"][3]...
struct Step {
    const Step* parent = nullptr;
    const QString* key = nullptr;
    qsizetype index = -1;
};

QString describe(const Step* at)
{
    std::vector<const Step*> steps;
    for (; at; at = at->parent)
        steps.push_back(at);
    if (steps.empty())
        return QStringLiteral("the value");
    QString path = QStringLiteral("the value at ");
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        path += (*it)->key ? QStringLiteral("[\"%1\"]").arg(*(*it)->key) : QStringLiteral("[%1]").arg((*it)->index);
    return path;
}

QString kindName(Value::Type type)
{
    static const char* const names[] = {"null", "bool", "integer", "real",       "string", "date",
                                        "data", "UID",  "array",   "dictionary", "object"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

QVariant tagged(const QString& tag, const double* payload)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << tag;
    if (payload)
        argument << *payload;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

class Encoder {
public:
    explicit Encoder(Error* error) : error_(error) {}

    QVariant encode(const Value& value, const Step* at, int depth)
    {
        switch (value.type()) {
        case Value::Type::Null: return tagged(nullTag, nullptr);
        case Value::Type::Bool: return QVariant(value.toBool());
        case Value::Type::Integer: return QVariant(static_cast<qlonglong>(value.toInteger()));
        case Value::Type::Real: return QVariant(value.toReal());
        case Value::Type::String: return encodeString(value.toString(), at);
        case Value::Type::Date: {
            const double seconds = value.toDate().timeIntervalSinceReferenceDate();
            return tagged(dateTag, &seconds);
        }
        case Value::Type::Data: return QVariant(value.toData());
        case Value::Type::Uid: return refuse(at, QStringLiteral("a UID only has a meaning inside its keyed archive"));
        case Value::Type::Object:
            return refuse(at, QStringLiteral("an object (%1) travels as keyed-archive bytes, not as a value")
                                  .arg(value.toObject()->className()));
        case Value::Type::Array: return encodeArray(value.toArray(), at, depth + 1);
        case Value::Type::Dictionary: return encodeDictionary(value.toDictionary(), at, depth + 1);
        }
        return refuse(at, QStringLiteral("unknown kind"));
    }

private:
    QVariant encodeArray(const Array& array, const Step* at, int depth)
    {
        if (depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        QVariantList list;
        list.reserve(array.count());
        for (qsizetype i = 0; i < array.count(); ++i) {
            const Step step{at, nullptr, i};
            QVariant element = encode(array.at(i), &step, depth);
            if (!element.isValid())
                return {};
            list.append(std::move(element));
        }
        return list;
    }

    QVariant encodeDictionary(const Dictionary& dictionary, const Step* at, int depth)
    {
        if (depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        QVariantMap map;
        for (const auto& [key, value] : dictionary) {
            const Step step{at, &key};
            if (!encodeString(key, &step).isValid())
                return {};
            QVariant element = encode(value, &step, depth);
            if (!element.isValid())
                return {};
            map.insert(key, std::move(element));
        }
        return map;
    }

    QVariant encodeString(const QString& string, const Step* at)
    {
        if (string.contains(QChar(u'\0')))
            return refuse(at, QStringLiteral("the text holds a NUL character, which D-Bus cannot carry"));
        if (!string.isValidUtf16())
            return refuse(at, QStringLiteral("the text holds an unpaired surrogate, which is not Unicode"));
        return QVariant(string);
    }

    QVariant tooDeep(const Step* at)
    {
        return refuse(at, QStringLiteral("collections are nested deeper than %1 levels").arg(DBusCodec::maxNestingDepth));
    }

    QVariant refuse(const Step* at, const QString& reason)
    {
        fail(error_, ipcError(IpcError::BadValue,
                              QStringLiteral("Cannot send %1 over D-Bus: %2.").arg(describe(at), reason)));
        return {};
    }

    Error* error_;
};

QString signatureOf(const QVariant& item)
{
    if (item.userType() == qMetaTypeId<QDBusArgument>())
        return item.value<QDBusArgument>().currentSignature();
    if (const char* signature = QDBusMetaType::typeToSignature(item.metaType()))
        return QString::fromLatin1(signature);
    return QString::fromLatin1(item.typeName());
}

class Decoder {
public:
    explicit Decoder(Error* error) : error_(error) {}

    // `inVariant`: `item` is what a variant held, so it may not be a variant again.
    bool decode(const QVariant& item, const Step* at, int depth, bool inVariant, Value* out)
    {
        const int type = item.userType();
        if (type == qMetaTypeId<QDBusVariant>()) {
            if (inVariant)
                return refuse(at, QStringLiteral("a variant directly inside a variant carries no value"));
            return decode(item.value<QDBusVariant>().variant(), at, depth, true, out);
        }
        if (type == qMetaTypeId<QDBusArgument>())
            return decodeArgument(item.value<QDBusArgument>(), at, depth, out);
        switch (type) {
        case QMetaType::Bool: *out = item.toBool(); return true;
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong: *out = Value(item.toLongLong()); return true;
        case QMetaType::ULongLong: return decodeUnsigned(item.toULongLong(), at, out);
        case QMetaType::Double: *out = item.toDouble(); return true;
        case QMetaType::QString: *out = item.toString(); return true;
        case QMetaType::QByteArray: *out = item.toByteArray(); return true;
        case QMetaType::QStringList: return decodeList(item.toList(), at, depth, out);
        case QMetaType::QVariantList: return decodeList(item.toList(), at, depth, out);
        case QMetaType::QVariantMap: return decodeMap(item.toMap(), at, depth, out);
        default: break;
        }
        return refuse(at, QStringLiteral("the D-Bus type \"%1\" has no value meaning").arg(signatureOf(item)));
    }

private:
    bool decodeArgument(const QDBusArgument& argument, const Step* at, int depth, Value* out)
    {
        switch (argument.currentType()) {
        case QDBusArgument::BasicType:
        case QDBusArgument::VariantType: return decode(argument.asVariant(), at, depth, false, out);
        case QDBusArgument::ArrayType: {
            const QString signature = argument.currentSignature();
            if (signature == QLatin1String("ay") || signature == QLatin1String("as"))
                return decode(argument.asVariant(), at, depth, false, out);
            return decodeArray(argument, at, depth, out);
        }
        case QDBusArgument::MapType: return decodeDictionary(argument, at, depth, out);
        case QDBusArgument::StructureType: return decodeTagged(argument, at, out);
        default: break;
        }
        return refuse(at, QStringLiteral("the D-Bus type \"%1\" has no value meaning").arg(argument.currentSignature()));
    }

    // Every container entered is left again, also after a failure inside it:
    // QtDBus frees a container's reader only when it is ended.
    bool decodeArray(const QDBusArgument& argument, const Step* at, int depth, Value* out)
    {
        if (++depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        Array array;
        bool ok = true;
        argument.beginArray();
        for (qsizetype i = 0; ok && !argument.atEnd(); ++i) {
            const Step step{at, nullptr, i};
            Value element;
            ok = decode(argument.asVariant(), &step, depth, false, &element);
            array.append(std::move(element));
        }
        argument.endArray();
        if (ok)
            *out = std::move(array);
        return ok;
    }

    bool decodeDictionary(const QDBusArgument& argument, const Step* at, int depth, Value* out)
    {
        if (++depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        Dictionary dictionary;
        bool ok = true;
        argument.beginMap();
        while (ok && !argument.atEnd()) {
            argument.beginMapEntry();
            ok = decodeEntry(argument, at, depth, &dictionary);
            argument.endMapEntry();
        }
        argument.endMap();
        if (ok)
            *out = std::move(dictionary);
        return ok;
    }

    bool decodeEntry(const QDBusArgument& argument, const Step* at, int depth, Dictionary* dictionary)
    {
        const QVariant key = argument.asVariant();
        if (key.userType() != QMetaType::QString)
            return refuse(at, QStringLiteral("dictionary keys must be strings, not \"%1\"").arg(signatureOf(key)));
        const QString name = key.toString();
        const Step step{at, &name};
        Value element;
        if (!decode(argument.asVariant(), &step, depth, false, &element))
            return false;
        dictionary->setValue(name, std::move(element));
        return true;
    }

    bool decodeTagged(const QDBusArgument& argument, const Step* at, Value* out)
    {
        const QString signature = argument.currentSignature();
        if (signature != dateSignature && signature != nullSignature)
            return refuse(at, QStringLiteral("the structure \"%1\" is not a tagged value").arg(signature));
        argument.beginStructure();
        const QString tag = argument.asVariant().toString();
        const double seconds = signature == dateSignature ? argument.asVariant().toDouble() : 0.0;
        argument.endStructure();
        if (signature == nullSignature && tag == nullTag)
            *out = Value();
        else if (signature == dateSignature && tag == dateTag)
            *out = Date(seconds);
        else
            return refuse(at, QStringLiteral("unknown tag \"%1\" in a \"%2\" structure").arg(tag, signature));
        return true;
    }

    // Lists and maps as QtDBus hands them to slots (`av`, `as`, `a{sv}`):
    // their elements already came out of a variant.
    bool decodeList(const QVariantList& list, const Step* at, int depth, Value* out)
    {
        if (++depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        Array array;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Step step{at, nullptr, i};
            Value element;
            if (!decode(list.at(i), &step, depth, true, &element))
                return false;
            array.append(std::move(element));
        }
        *out = std::move(array);
        return true;
    }

    bool decodeMap(const QVariantMap& map, const Step* at, int depth, Value* out)
    {
        if (++depth > DBusCodec::maxNestingDepth)
            return tooDeep(at);
        Dictionary dictionary;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const Step step{at, &it.key()};
            Value element;
            if (!decode(it.value(), &step, depth, true, &element))
                return false;
            dictionary.setValue(it.key(), std::move(element));
        }
        *out = std::move(dictionary);
        return true;
    }

    bool decodeUnsigned(qulonglong number, const Step* at, Value* out)
    {
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return refuse(at, QStringLiteral("the unsigned integer %1 is beyond the 64-bit signed range").arg(number));
        *out = Value(static_cast<qint64>(number));
        return true;
    }

    bool tooDeep(const Step* at)
    {
        return refuse(at, QStringLiteral("collections are nested deeper than %1 levels").arg(DBusCodec::maxNestingDepth));
    }

    bool refuse(const Step* at, const QString& reason)
    {
        return fail(error_, ipcError(IpcError::BadValue,
                                     QStringLiteral("Cannot read %1 from D-Bus: %2.").arg(describe(at), reason)));
    }

    Error* error_;
};

} // namespace

QVariant DBusCodec::encode(const Value& value, Error* error)
{
    return Encoder(error).encode(value, nullptr, 0);
}

QDBusVariant DBusCodec::encodeVariant(const Value& value, Error* error)
{
    return QDBusVariant(encode(value, error));
}

bool DBusCodec::decode(const QVariant& received, Value* value, Error* error)
{
    Value decoded;
    if (!Decoder(error).decode(received, nullptr, 0, false, &decoded))
        return false;
    if (value)
        *value = std::move(decoded);
    return true;
}

bool DBusCodec::decodeDictionary(const QVariant& received, Dictionary* dictionary, Error* error)
{
    Value decoded;
    if (!decode(received, &decoded, error))
        return false;
    if (!decoded.isDictionary())
        return fail(error, ipcError(IpcError::BadValue,
                                    QStringLiteral("Expected a dictionary (a{sv}) from D-Bus but got a value of kind %1.")
                                        .arg(kindName(decoded.type()))));
    if (dictionary)
        *dictionary = decoded.toDictionary();
    return true;
}

QVariant DBusCodec::wrapArchive(const QByteArray& archive)
{
    return QVariant(archive);
}

QByteArray DBusCodec::unwrapArchive(const QVariant& received, Error* error)
{
    QVariant item = received;
    if (item.userType() == qMetaTypeId<QDBusVariant>())
        item = item.value<QDBusVariant>().variant();
    if (item.userType() == qMetaTypeId<QDBusArgument>() && signatureOf(item) == QLatin1String("ay"))
        item = item.value<QDBusArgument>().asVariant();
    if (item.userType() != QMetaType::QByteArray) {
        fail(error, ipcError(IpcError::BadValue,
                             QStringLiteral("Expected keyed-archive bytes (ay) from D-Bus but got \"%1\".")
                                 .arg(signatureOf(item))));
        return {};
    }
    const QByteArray archive = item.toByteArray();
    if (archive.isEmpty())
        fail(error, ipcError(IpcError::BadValue, QStringLiteral("Received empty keyed-archive bytes from D-Bus.")));
    return archive;
}

} // namespace platform
