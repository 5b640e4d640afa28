#pragma once

#include "platform/core/Error.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QString>

namespace platform {

// Fails the decode of a predicate archive that holds something a predicate
// cannot be made of; answers false for "return refuseArchive(...)".
inline bool refuseArchive(KeyedUnarchiver& coder, const QString& why)
{
    coder.failWithError(Error{QString::fromLatin1(keyedarchive::errorDomain), keyedarchive::errorCodeCorrupt,
                              QStringLiteral("Predicate archive refused: ") + why});
    return false;
}

// refuseArchive for a stored number this program does not know (a type or
// an option out of range): the archive is sound, so an owner that keeps what
// it cannot read may recover (KeyedUnarchiver::failWithUnknownValue).
inline bool refuseUnknownValue(KeyedUnarchiver& coder, const QString& why)
{
    coder.failWithUnknownValue(Error{QString::fromLatin1(keyedarchive::errorDomain), keyedarchive::errorCodeCorrupt,
                                     QStringLiteral("Predicate archive refused: ") + why});
    return false;
}

} // namespace platform
