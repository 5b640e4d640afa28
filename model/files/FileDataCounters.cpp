// The directory counter of ComVantorel_FerloFileData (see FileData.h).

#include "model/files/FileData.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/files/ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <limits>

// ---------------------------------------------------------------- directory counter

QByteArray ComVantorel_FerloFileData::directoryCounterAttribute()
{
    return QByteArrayLiteral("user.com.vantorel.Ferlo.DirectoryCounter");
}

namespace {

// Tokens see numbers as signed 64-bit values: one past this would name a
// file with a negative number.
constexpr quint64 largestCounterValue = quint64(std::numeric_limits<qint64>::max());

platform::Error counterOverflow(const QString& directory)
{
    return platform::posixError(EOVERFLOW, QStringLiteral("The counter of folder %1 is at its largest value, so no "
                                                          "number is left")
                                               .arg(directory));
}

} // namespace

// Loads the folder's stored number and sets the session to the one after it: a stored "41" gives
// 42, and a folder without a value starts at 1. Returns false only when no number is left. A
// failed read is just logged, and counting then starts at 1 too.
bool ComVantorel_FerloFileData::startCounterSessionForPath(const QString& directory, platform::Error* error)
{
    platform::Error readError;
    const std::optional<QByteArray> stored = pemmetThreadSafeManager().pemmetXattrValueForKey(
        QString::fromLatin1(directoryCounterAttribute()), directory, &readError);
    // Reset before the stored text is checked, so that a refused session keeps nothing of the one
    // before it.
    persistentCounterAccessed_ = false;
    persistentCounter_ = 0;
    nonpersistentCounter_ = 1;
    counterDirectory_ = directory;
    if (stored) {
        const QByteArray text = stored->trimmed();
        bool ok = false;
        persistentCounter_ = text.toULongLong(&ok);
        // A number too large to hold, or the largest one, has no successor:
        // wrapping would number files over ones already numbered.
        const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        // toULongLong fails both for text that is no number and for one too large, and digitsOnly
        // tells them apart: "99999999999999999999" is refused, while "abc" counts as 0 and the
        // session starts at 1.
        if ((!ok && digitsOnly) || persistentCounter_ >= largestCounterValue) {
            persistentCounter_ = 0;
            counterDirectory_.clear();
            return platform::fail(error, counterOverflow(directory));
        }
        if (!ok)
            persistentCounter_ = 0;
    } else if (readError.isSet()) {
        PemmetLog(QStringLiteral("Error while trying to get counter value for path %1: %2")
                      .arg(directory, readError.description));
    }
    persistentCounter_ += 1;
    return true;
}

// Reading the number marks it as used; without this call endCounterSessionForPath stores nothing
// and the folder keeps its old value.
quint64 ComVantorel_FerloFileData::persistentCounterValue()
{
    persistentCounterAccessed_ = true;
    return persistentCounter_;
}

quint64 ComVantorel_FerloFileData::nonpersistentCounterValue()
{
    return nonpersistentCounter_;
}

bool ComVantorel_FerloFileData::incrementCounterValue(platform::Error* error)
{
    // Checked before either counter moves, so a failure leaves both as they were. The largest
    // value itself can still be reached.
    if (persistentCounter_ >= largestCounterValue)
        return platform::fail(error, counterOverflow(counterDirectory_));
    persistentCounter_ += 1;
    nonpersistentCounter_ += 1;
    return true;
}

// Stores the session's current number, not the next free one, as the next start adds 1. From a
// stored 41, a session that reads 42 and increments once writes 43, and the next begins at 44.
void ComVantorel_FerloFileData::endCounterSessionForPath(const QString& directory)
{
    // A refused session has no number to store.
    if (!persistentCounterAccessed_ || counterDirectory_.isEmpty())
        return;
    platform::Error error;
    if (!platform::ExtendedAttributes::setValue(directory, directoryCounterAttribute(),
                                                QByteArray::number(persistentCounter_), &error))
        PemmetLog(QStringLiteral("DEBUG: Could not write counter value at path %1: %2").arg(directory, error.description));
}
