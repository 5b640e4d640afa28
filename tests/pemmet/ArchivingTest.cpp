#include "pemmet/Measurement.h"
#include "pemmet/PathSet.h"
#include "pemmet/Registration.h"
#include "pemmet/Sequence.h"
#include "pemmet/Unit.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

namespace {

Value roundTrip(const platform::ObjectPtr& object, const QStringList& allowed, platform::Error* error = nullptr)
{
    pemmetRegisterClasses();
    const QByteArray data = KeyedArchiver::archivedData(Value(object), error);
    EXPECT_FALSE(data.isEmpty()) << (error ? error->toString().toStdString() : "");
    return KeyedUnarchiver::unarchivedObject(data, allowed, error);
}

// Writes whatever fields a test gives under a PemmetKit class name, to make
// archives that a real object would never write.
class Forged final : public platform::Object {
public:
    Forged(QString name, platform::Dictionary fields) : name_(std::move(name)), fields_(std::move(fields)) {}
    QString className() const override { return name_; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (const auto& [key, value] : fields_) {
            if (value.isBool())
                coder.encodeBool(key, value.toBool());
            else if (value.isInteger())
                coder.encodeInteger(key, value.toInteger());
            else if (value.isReal())
                coder.encodeDouble(key, value.toReal());
            else
                coder.encodeObject(key, value);
        }
    }

private:
    QString name_;
    platform::Dictionary fields_;
};

} // namespace

TEST(PemmetArchiving, ObjectsRoundTripThroughKeyedArchives)
{
    auto unit = ComVantorel_PemmetUnit::timeUnits().at(4);
    auto digits = std::make_shared<ComVantorel_PemmetUnit>(QStringLiteral("digits"), QStringLiteral("digit"),
                                                           QStringLiteral("digits"), QString(), 1.0, true);
    auto sequence = std::make_shared<ComVantorel_PemmetSequence>(std::vector<double>{2, 4, 8},
                                                                 ComVantorel_PemmetSequence::Restart);
    sequence->nextObject();
    auto paths = std::make_shared<ComVantorel_PemmetPathSet>(ComVantorel_PemmetPathSet::DropCovered, true);
    paths->addPath(QStringLiteral("/w/a"), 0);
    paths->addPath(QStringLiteral("/w/b"), 1);
    paths->addPath(QStringLiteral("/x"));
    const platform::ObjectPtr objects[] = {
        unit, digits, std::make_shared<ComVantorel_PemmetMeasurement>(3, unit),
        std::make_shared<ComVantorel_PemmetMeasurement>(2.5, ComVantorel_PemmetUnit::dataCapacityUnits().at(3)),
        std::make_shared<ComVantorel_PemmetMeasurement>(7, nullptr), sequence, paths,
        std::make_shared<ComVantorel_PemmetPathSet>(),
    };
    for (const platform::ObjectPtr& object : objects) {
        platform::Error error;
        const Value back = roundTrip(object, {object->className()}, &error);
        ASSERT_TRUE(back.isObject()) << object->description().toStdString() << ": " << error.toString().toStdString();
        EXPECT_TRUE(back.toObject()->isEqual(*object)) << back.description().toStdString();
    }
    // The decoded sequence goes on where the archived one stood.
    const auto decoded = roundTrip(sequence, {sequence->className()}).as<ComVantorel_PemmetSequence>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->nextObject(), 4);
    const auto decodedPaths = roundTrip(paths, {paths->className()}).as<ComVantorel_PemmetPathSet>();
    ASSERT_TRUE(decodedPaths);
    EXPECT_TRUE(decodedPaths->coversPath(QStringLiteral("/w/b/child")));
    EXPECT_TRUE(decodedPaths->resolvesSymlinks());
}

TEST(PemmetArchiving, MeasurementDecodesWithOnlyItsOwnClassAllowed)
{
    const auto m = std::make_shared<ComVantorel_PemmetMeasurement>(1, ComVantorel_PemmetUnit::timeUnits().at(4));
    const auto back = roundTrip(m, {QStringLiteral("ComVantorel_PemmetMeasurement")}).as<ComVantorel_PemmetMeasurement>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dateComponents().weekOfYear, 1);
    platform::Error error;
    EXPECT_TRUE(roundTrip(m, {QStringLiteral("ComVantorel_PemmetSequence")}, &error).isNull());
    EXPECT_TRUE(error.isSet());
}

TEST(PemmetArchiving, InconsistentFieldsFailTheDecode)
{
    platform::Error forgeError;
    // Forged archives of consistent fields decode, so the refusals below are the fields' doing.
    const auto sequence = roundTrip(std::make_shared<Forged>(QStringLiteral("ComVantorel_PemmetSequence"),
                                                             platform::Dictionary{{"values", platform::Array{1, 2}},
                                                                                  {"behavior", 1}}),
                                    {QStringLiteral("ComVantorel_PemmetSequence")}, &forgeError)
                              .as<ComVantorel_PemmetSequence>();
    ASSERT_TRUE(sequence) << forgeError.toString().toStdString();
    EXPECT_EQ(sequence->behavior(), ComVantorel_PemmetSequence::Restart);
    const auto paths = roundTrip(std::make_shared<Forged>(QStringLiteral("ComVantorel_PemmetPathSet"),
                                                          platform::Dictionary{{"paths", platform::Dictionary{{"/a", -1}}}}),
                                 {QStringLiteral("ComVantorel_PemmetPathSet")})
                           .as<ComVantorel_PemmetPathSet>();
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->description(), QStringLiteral("{/a: -1}"));

    struct Case { const char* className; platform::Dictionary fields; };
    const Case cases[] = {
        {"ComVantorel_PemmetSequence", {{"values", platform::Array{1, 2}}, {"behavior", 7}}},
        {"ComVantorel_PemmetSequence", {{"values", platform::Array{1, "two"}}}},
        {"ComVantorel_PemmetSequence", {{"values", platform::Array{1}}, {"index", 5}}},
        {"ComVantorel_PemmetSequence", {{"values", "not a list"}}},
        {"ComVantorel_PemmetPathSet", {{"paths", platform::Dictionary{{"/a", 2}}}}},
        {"ComVantorel_PemmetPathSet", {{"paths", platform::Dictionary{{"", 0}}}}},
        {"ComVantorel_PemmetPathSet", {{"paths", platform::Dictionary{{"/a", "deep"}}}}},
        {"ComVantorel_PemmetPathSet", {{"paths", platform::Array{"/a"}}}},
        {"ComVantorel_PemmetPathSet", {{"coalescing", 3}}},
        {"ComVantorel_PemmetUnit", {{"dimension", "calendar"}, {"scale", 0.0}}},
        {"ComVantorel_PemmetUnit", {{"scale", 1.0}}},
        {"ComVantorel_PemmetMeasurement", {{"amount", 1.0}, {"unit.dimension", "calendar"}, {"unit.scale", -1.0}}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.className);
        platform::Error error;
        const Value back = roundTrip(std::make_shared<Forged>(name, c.fields), {name}, &error);
        EXPECT_TRUE(back.isNull()) << c.className << " " << c.fields.entries().front().first.toStdString();
        EXPECT_TRUE(error.isSet());
    }
}
