#include "platform/ipc/TypeSignatures.h"

#include <QDBusMetaType>
#include <QVariantList>
#include <QVariantMap>

namespace platform {

void settleTypeSignatures()
{
    // A function-local static runs its initialiser exactly once, thread-safely.
    static const bool settled = [] {
        QDBusMetaType::typeToSignature(QMetaType::fromType<QVariantMap>());
        QDBusMetaType::typeToSignature(QMetaType::fromType<QVariantList>());
        return true;
    }();
    (void)settled;
}

} // namespace platform
