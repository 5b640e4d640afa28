#include "platform/files/MountEntry.h"

#include <QStringList>

namespace platform {

bool MountEntry::isReadOnly() const
{
    // Either the mount or the whole file system may be read-only.
    return mountOptions.split(QLatin1Char(',')).contains(QLatin1String("ro"))
           || superOptions.split(QLatin1Char(',')).contains(QLatin1String("ro"));
}

} // namespace platform
