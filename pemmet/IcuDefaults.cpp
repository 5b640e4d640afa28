#include "pemmet/IcuDefaults.h"

#include <unicode/locid.h>

PemmetIcuDefaults pemmetCurrentIcuDefaults()
{
    PemmetIcuDefaults defaults;
    defaults.zone.reset(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    if (defaults.zone)
        defaults.zone->getID(zoneID);
    defaults.key = icu::Locale::getDefault().getName();
    defaults.key += '\n';
    zoneID.toUTF8String(defaults.key);
    return defaults;
}
