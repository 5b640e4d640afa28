#include "platform/core/Error.h"

#include <cstring>

namespace platform {

Error posixError(int err, const QString& what)
{
    return Error{QStringLiteral("NSPOSIXErrorDomain"), err,
                 what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err))};
}

} // namespace platform
