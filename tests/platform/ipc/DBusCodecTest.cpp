#include "platform/ipc/DBusCodec.h"
#include "platform/ipc/IpcError.h"
#include "tests/platform/ipc/EchoFixture.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

using DBusCodecOverBus = EchoFixture;

class Thing final : public Object {
public:
    QString className() const override { return QStringLiteral("Thing"); }
};

// Same kinds all the way down and equal values: isEqual alone lets 1 == true.
testing::AssertionResult same(const Value& expected, const Value& actual, const QString& where = QStringLiteral("top"))
{
    if (expected.type() != actual.type())
        return testing::AssertionFailure() << "kind differs at " << where.toStdString() << ": "
                                           << expected.description().toStdString() << " vs "
                                           << actual.description().toStdString();
    if (expected.isArray()) {
        if (expected.toArray().count() != actual.toArray().count())
            return testing::AssertionFailure() << "length differs at " << where.toStdString();
        for (qsizetype i = 0; i < expected.toArray().count(); ++i) {
            auto r = same(expected.toArray().at(i), actual.toArray().at(i), where + QStringLiteral("[%1]").arg(i));
            if (!r)
                return r;
        }
        return testing::AssertionSuccess();
    }
    if (expected.isDictionary()) {
        if (expected.toDictionary().sortedKeys() != actual.toDictionary().sortedKeys())
            return testing::AssertionFailure() << "keys differ at " << where.toStdString();
        for (const auto& [key, value] : expected.toDictionary()) {
            auto r = same(value, actual.toDictionary().value(key), where + QStringLiteral("[%1]").arg(key));
            if (!r)
                return r;
        }
        return testing::AssertionSuccess();
    }
    if (!expected.isEqual(actual))
        return testing::AssertionFailure() << "value differs at " << where.toStdString() << ": "
                                           << expected.description().toStdString() << " vs "
                                           << actual.description().toStdString();
    return testing::AssertionSuccess();
}

// One entry of every kind that travels, with the edges of each.
Dictionary everyKind()
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    return Dictionary{
        {"null", Value()},
        {"true", true},
        {"false", false},
        {"integer", qint64(-42)},
        {"largest", std::numeric_limits<qint64>::max()},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"real", 0.1},
        {"whole real", 2.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"string", QStringLiteral("Ferlo \u00e9\u4e2d\U0001F600")},
        {"empty string", QString()},
        {"date", Date(123456789.25)},
        {"distant past", Date::distantPast()},
        {"never", Date::never()},
        {"data", allBytes},
        {"empty data", QByteArray()},
        {"array", Array{1, "two", Value(), Date(3.5), Array{Value(Array{})}, Dictionary{{"in", 1}}}},
        {"empty array", Array{}},
        {"dictionary", Dictionary{{"inner", Dictionary{{"deeper", Array{true, 2.5}}}}, {"", "empty key"}}},
        {"empty dictionary", Dictionary{}},
    };
}

Value nestedArrays(int depth)
{
    Value value = 1;
    for (int i = 0; i < depth; ++i)
        value = Array{value};
    return value;
}

QVariant nestedLists(int depth)
{
    QVariant value = 1;
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

QVariant intPair()
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << 1 << 2;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QVariant taggedStruct(const QString& tag)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << tag;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QVariant taggedStruct(const QString& tag, double payload)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << tag << payload;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QVariant intKeyedMap()
{
    QDBusArgument argument;
    argument.beginMap(QMetaType::fromType<int>(), QMetaType::fromType<QDBusVariant>());
    argument.beginMapEntry();
    argument << 1 << QDBusVariant(QStringLiteral("one"));
    argument.endMapEntry();
    argument.endMap();
    return QVariant::fromValue(argument);
}

QVariant stringMap()
{
    QDBusArgument argument;
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    argument.beginMapEntry();
    argument << QStringLiteral("a") << QStringLiteral("b");
    argument.endMapEntry();
    argument.endMap();
    return QVariant::fromValue(argument);
}

} // namespace

TEST(DBusCodec, RefusesValuesThatCannotTravel)
{
    Array cycle;
    cycle.append(cycle);
    struct Case { const char* name; Value value; const char* expected; };
    const Case cases[] = {
        {"object", std::make_shared<Thing>(), "object (Thing) travels as keyed-archive bytes"},
        {"uid", Uid{3}, "UID"},
        {"nested object", Dictionary{{"a", Array{1, std::make_shared<Thing>()}}}, "the value at [\"a\"][1]"},
        {"NUL in string", Array{QString::fromUtf8("a\0b", 3)}, "NUL"},
        {"NUL in key", Dictionary{{QString::fromUtf8("k\0", 2), 1}}, "NUL"},
        {"unpaired surrogate", QString(QChar(0xD800)), "unpaired surrogate"},
        {"too deep", nestedArrays(DBusCodec::maxNestingDepth + 1), "deeper than 16 levels"},
        {"cycle", cycle, "deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(DBusCodec::encode(c.value, &error).isValid()) << c.name;
        EXPECT_TRUE(isIpcError(error, IpcError::BadValue)) << c.name;
        EXPECT_TRUE(error.description.contains(QLatin1String(c.expected))) << c.name << ": "
                                                                            << error.description.toStdString();
    }
    cycle.clear(); // breaks the reference cycle

    Error error;
    EXPECT_TRUE(DBusCodec::encode(nestedArrays(DBusCodec::maxNestingDepth), &error).isValid());
    EXPECT_FALSE(error.isSet());
}

TEST_F(DBusCodecOverBus, ValueOfEveryKindRoundTripsThroughTheServer)
{
    const Dictionary values = everyKind();
    Error error;
    QVariantList reply;

    // Nested inside a variant, and as an a{sv} argument.
    ASSERT_TRUE(proxy().call("echo", {QVariant::fromValue(DBusCodec::encodeVariant(values))}, &reply, &error))
        << error.toString().toStdString();
    Value echoed;
    ASSERT_TRUE(DBusCodec::decode(reply.value(0), &echoed, &error)) << error.toString().toStdString();
    EXPECT_TRUE(same(values, echoed));

    ASSERT_TRUE(proxy().call("echoDictionary", {DBusCodec::encode(values)}, &reply, &error))
        << error.toString().toStdString();
    Dictionary echoedDictionary;
    ASSERT_TRUE(DBusCodec::decodeDictionary(reply.value(0), &echoedDictionary, &error))
        << error.toString().toStdString();
    EXPECT_TRUE(same(values, echoedDictionary));

    // Each kind on its own, at the top of the argument.
    for (const auto& [key, value] : values) {
        ASSERT_TRUE(proxy().call("echo", {QVariant::fromValue(DBusCodec::encodeVariant(value))}, &reply, &error))
            << key.toStdString() << ": " << error.toString().toStdString();
        ASSERT_TRUE(DBusCodec::decode(reply.value(0), &echoed, &error)) << key.toStdString();
        EXPECT_TRUE(same(value, echoed)) << key.toStdString();
    }
}

TEST_F(DBusCodecOverBus, WireFormsAreTheDocumentedOnes)
{
    struct Case { Value value; const char* signature; };
    const Case cases[] = {
        {Dictionary{{"a", 1}}, "a{sv}"}, {Array{1}, "av"},   {true, "b"},      {qint64(1), "x"},
        {1.5, "d"},                      {"text", "s"},      {QByteArray("a"), "ay"},
        {Date(1.5), "(sd)"},             {Value(), "(s)"},
    };
    for (const Case& c : cases) {
        QVariantList reply;
        Error error;
        ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(DBusCodec::encodeVariant(c.value))}, &reply, &error))
            << error.toString().toStdString();
        const QVariant inner = reply.value(0).value<QDBusVariant>().variant();
        const QString signature = inner.userType() == qMetaTypeId<QDBusArgument>()
                                      ? inner.value<QDBusArgument>().currentSignature()
                                      : QString::fromLatin1(QDBusMetaType::typeToSignature(inner.metaType()));
        EXPECT_EQ(signature.toStdString(), c.signature) << c.value.description().toStdString();
    }

    // The tags and the date's payload, read as another peer would.
    QVariantList reply;
    ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(DBusCodec::encodeVariant(Date(-7.25)))}, &reply));
    QString tag;
    double seconds = 0;
    const QDBusArgument date = reply.value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    date.beginStructure();
    date >> tag >> seconds;
    date.endStructure();
    EXPECT_EQ(tag, QStringLiteral("date"));
    EXPECT_EQ(seconds, -7.25);
    ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(DBusCodec::encodeVariant(Value()))}, &reply));
    const QDBusArgument null = reply.value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    null.beginStructure();
    null >> tag;
    null.endStructure();
    EXPECT_EQ(tag, QStringLiteral("null"));
}

TEST_F(DBusCodecOverBus, HostileValuesFailCleanly)
{
    struct Case { const char* name; QVariant raw; const char* expected; };
    const Case cases[] = {
        {"object path", QVariant::fromValue(QDBusObjectPath("/a")), "\"o\""},
        {"signature", QVariant::fromValue(QDBusSignature("s")), "\"g\""},
        {"other structure", intPair(), "\"(ii)\" is not a tagged value"},
        {"unknown tag", taggedStruct("nope"), "unknown tag \"nope\""},
        {"tag of another form", taggedStruct("null", 1.0), "unknown tag \"null\" in a \"(sd)\""},
        {"integer keys", intKeyedMap(), "keys must be strings"},
        {"huge unsigned", QVariant::fromValue(std::numeric_limits<qulonglong>::max()), "beyond the 64-bit"},
        {"too deep", nestedLists(DBusCodec::maxNestingDepth + 1), "deeper than 16"},
        {"variant in variant", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1)))),
         "variant directly inside a variant"},
        {"deep inside", QVariantMap{{"a", QVariantList{1, QVariant::fromValue(QDBusObjectPath("/a"))}}},
         "the value at [\"a\"][1]"},
    };
    for (const Case& c : cases) {
        QVariantList reply;
        Error error;
        ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(QDBusVariant(c.raw))}, &reply, &error))
            << c.name << ": " << error.toString().toStdString();
        Value decoded = "untouched";
        EXPECT_FALSE(DBusCodec::decode(reply.value(0), &decoded, &error)) << c.name;
        EXPECT_TRUE(isIpcError(error, IpcError::BadValue)) << c.name;
        EXPECT_TRUE(error.description.contains(QLatin1String(c.expected)))
            << c.name << ": " << error.description.toStdString();
        EXPECT_EQ(decoded.toString(), QStringLiteral("untouched")) << c.name;
    }

    // The server reads with the same care and keeps serving.
    Error error;
    EXPECT_FALSE(proxy().call("echo", {QVariant::fromValue(QDBusVariant(intPair()))}, nullptr, &error));
    EXPECT_TRUE(isIpcError(error, IpcError::RemoteError));
    EXPECT_TRUE(error.description.contains(QLatin1String("is not a tagged value"))) << error.description.toStdString();
    EXPECT_TRUE(proxy().call("echo", {QVariant::fromValue(DBusCodec::encodeVariant(1))}, nullptr, &error));
}

TEST_F(DBusCodecOverBus, ForeignButMeaningfulFormsAreRead)
{
    struct Case { const char* name; QVariant raw; Value expected; };
    const Case cases[] = {
        {"byte", QVariant::fromValue(uchar(200)), 200},
        {"int32", QVariant::fromValue(-5), -5},
        {"uint32", QVariant::fromValue(4000000000u), qint64(4000000000)},
        {"uint64 in range", QVariant::fromValue(qulonglong(1) << 62), qint64(1) << 62},
        {"string list", QStringList{"a", "b"}, Array{"a", "b"}},
        {"string map", stringMap(), Dictionary{{"a", "b"}}},
    };
    for (const Case& c : cases) {
        QVariantList reply;
        Error error;
        ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(QDBusVariant(c.raw))}, &reply, &error)) << c.name;
        Value decoded;
        ASSERT_TRUE(DBusCodec::decode(reply.value(0), &decoded, &error))
            << c.name << ": " << error.toString().toStdString();
        EXPECT_TRUE(same(c.expected, decoded)) << c.name;
    }

    // A value that reads well but is not the dictionary the caller expects.
    QVariantList reply;
    Error error;
    ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(DBusCodec::encodeVariant(Array{}))}, &reply));
    Dictionary dictionary{{"kept", 1}};
    EXPECT_FALSE(DBusCodec::decodeDictionary(reply.value(0), &dictionary, &error));
    EXPECT_TRUE(error.description.contains(QLatin1String("got a value of kind array")))
        << error.description.toStdString();
    EXPECT_EQ(dictionary.value("kept"), Value(1));
}

TEST_F(DBusCodecOverBus, ArchiveBytesPassUnchanged)
{
    QByteArray archive("bplist00");
    for (int i = 0; i < 512; ++i)
        archive.append(char(i % 256));
    QVariantList reply;
    Error error;
    ASSERT_TRUE(proxy().call("echoArchive", {DBusCodec::wrapArchive(archive)}, &reply, &error))
        << error.toString().toStdString();
    EXPECT_EQ(DBusCodec::unwrapArchive(reply.value(0), &error), archive);
    EXPECT_FALSE(error.isSet());

    // Inside a variant too, as a peer might send them.
    ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(QDBusVariant(DBusCodec::wrapArchive(archive)))}, &reply));
    EXPECT_EQ(DBusCodec::unwrapArchive(reply.value(0), &error), archive);

    // Anything else is refused, at either end.
    ASSERT_TRUE(proxy().call("mirror", {QVariant::fromValue(DBusCodec::encodeVariant("bplist00"))}, &reply));
    EXPECT_TRUE(DBusCodec::unwrapArchive(reply.value(0), &error).isEmpty());
    EXPECT_TRUE(isIpcError(error, IpcError::BadValue));
    EXPECT_TRUE(error.description.contains(QLatin1String("got \"s\""))) << error.description.toStdString();
    EXPECT_FALSE(proxy().call("echoArchive", {DBusCodec::wrapArchive(QByteArray())}, &reply, &error));
    EXPECT_TRUE(error.description.contains(QLatin1String("empty keyed-archive bytes")))
        << error.description.toStdString();
}
