/*
 * Supplies the fallback limits, each one unit of a measure, and the text that explains an
 * oversized-file choice; no state is kept, and each default is a new object.
 */
#include "pane/shell/TrashSettings.h"

#include "pemmet/Measurement.h"

#include <QCoreApplication>

std::shared_ptr<ComVantorel_PemmetMeasurement> ComVantorel_FerloTrashSettings::defaultMaxTrashFileAge()
{
    // The position in the unit list decides the unit, so reordering that list would change this
    // default.
    return std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::timeUnits().at(4));
}

std::shared_ptr<ComVantorel_PemmetMeasurement> ComVantorel_FerloTrashSettings::defaultMaxTrashSize()
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(1.0, ComVantorel_PemmetUnit::dataCapacityUnits().at(3));
}

QString ComVantorel_FerloTrashSettings::oversizeExplanation(int behaviour, bool agePurging)
{
    // The texts are looked up under the tab's translation context, not this class's name.
    const auto tr = [](const char* text) { return QCoreApplication::translate("ComVantorel_FerloTrashTab", text); };
    switch (behaviour) {
    case 0:
        return agePurging ? tr("Oversized files will be ignored in Trash size calculations but they will be deleted "
                               "when they have been sitting in the Trash too long.")
                          : tr("Oversized files will be ignored in Trash size calculations and will only be "
                               "deleted when you empty the Trash manually.");
    case 1:
        return tr("Oversized files will be deleted right away. You will not have a chance to recover them.");
    default:
        // Choice 2 and unknown values get an empty text, which blanks the label.
        return QString();
    }
}
