/*
 * Supplies the default Trash limits, the text that explains the oversize choice, and the reading
 * of stored measurements in their archived and plain forms. The functions keep no state and depend
 * on the order of the Pemmet unit lists.
 */
#include "model/engine/TrashSettings.h"

#include "pemmet/Measurement.h"
#include "pemmet/Unit.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QCoreApplication>

using platform::Value;

Value ComVantorel_FerloTrashSettings::defaultMaxTrashFileAge()
{
    // The unit is chosen by its position, so reordering timeUnits() would change this default
    // while the amount stayed 1.
    return Value(std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::timeUnits().at(4)));
}

Value ComVantorel_FerloTrashSettings::defaultMaxTrashSize()
{
    return Value(
        std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::dataCapacityUnits().at(3)));
}

QString ComVantorel_FerloTrashSettings::oversizeExplanation(int behaviour, bool agePurging)
{
    // Translations are looked up by this context and the exact source text; changing either brings
    // back the untranslated text.
    const auto tr = [](const char* text) { return QCoreApplication::translate("ComVantorel_FerloTrashTab", text); };
    switch (behaviour) {
    case 0:
        return agePurging ? tr("Oversized files will be ignored in Trash size calculations but they will be deleted "
                               "when they have been sitting in the Trash too long.")
                          : tr("Oversized files will be ignored in Trash size calculations and will only be "
                               "deleted when you empty the Trash manually.");
    case purgeOversizeItems:
        return tr("Oversized files will be deleted right away. You will not have a chance to recover them.");
    default:
        return QString();
    }
}

Value ComVantorel_FerloTrashSettings::measurementValue(const Value& stored, bool numberIsTime)
{
    if (stored.isData()) {
        const Value decoded = platform::KeyedUnarchiver::unarchivedObject(
            stored.toData(), {ComVantorel_PemmetMeasurement::archivedClassName(),
                              ComVantorel_PemmetUnit::archivedClassName()});
        // An archive holding only a unit has a permitted class too, hence this test for a
        // measurement.
        return decoded.as<ComVantorel_PemmetMeasurement>() ? decoded : Value();
    }
    // With `numberIsTime`, a stored 3 becomes 3.0 of the first unit; without it, 3 comes back
    // unchanged as a byte count. front() needs a list that is not empty.
    if (numberIsTime && (stored.isInteger() || stored.isReal()) && !ComVantorel_PemmetUnit::timeUnits().empty())
        return Value(std::make_shared<ComVantorel_PemmetMeasurement>(stored.toReal(),
                                                                     ComVantorel_PemmetUnit::timeUnits().front()));
    return stored;
}
