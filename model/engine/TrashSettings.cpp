#include "model/engine/TrashSettings.h"

#include "pemmet/Measurement.h"
#include "pemmet/Unit.h"
#include "platform/core/KeyedUnarchiver.h"

using platform::Value;

Value ComVantorel_FerloTrashSettings::defaultMaxTrashFileAge()
{
    return Value(std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::timeUnits().at(4)));
}

Value ComVantorel_FerloTrashSettings::defaultMaxTrashSize()
{
    return Value(
        std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::dataCapacityUnits().at(3)));
}

Value ComVantorel_FerloTrashSettings::measurementValue(const Value& stored, bool numberIsTime)
{
    if (stored.isData()) {
        const Value decoded = platform::KeyedUnarchiver::unarchivedObject(
            stored.toData(), {ComVantorel_PemmetMeasurement::archivedClassName(),
                              ComVantorel_PemmetUnit::archivedClassName()});
        return decoded.as<ComVantorel_PemmetMeasurement>() ? decoded : Value();
    }
    if (numberIsTime && (stored.isInteger() || stored.isReal()) && !ComVantorel_PemmetUnit::timeUnits().empty())
        return Value(std::make_shared<ComVantorel_PemmetMeasurement>(stored.toReal(),
                                                                     ComVantorel_PemmetUnit::timeUnits().front()));
    return stored;
}
