#pragma once

#include "platform/core/Error.h"
#include "platform/core/KeyedArchivedObject.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// Reads a keyed archive, securely: every archived class must be a registered
// class that is (or derives from) one of the allowed classes; any other class,
// an unknown class, a UID out of range or a malformed archive fails the whole
// decode with a clear error and nothing partial is answered, unless an
// object that keeps itself as stored withdraws the failure of what it holds
// (decodeRecoveringFromFailures): nothing of that is decoded either.
//
// The decoded graph never holds a strong cycle: a reference back to an object
// that is still being decoded (one that holds the reference, directly or not)
// fails the decode, unless it is read with decodeWeakObjectOfClasses into a
// field that does not keep its target. Every walk of the graph is bounded:
// no chain of references is longer than keyedarchive::maxNesting, and a walk
// that revisits shared objects visits at most keyedarchive::maxUnfoldedObjects.
class KeyedUnarchiver {
public:
    // Value classes every decode allows (plain strings, numbers and data need none).
    static QStringList standardValueClasses(); // NSArray, NSMutableArray, NSDictionary, ... NSDate, NSNull

    KeyedUnarchiver(const QByteArray& data, QStringList allowedClasses);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Decodes the object under "root". A null Value with `error` set on failure.
    static Value unarchivedObject(const QByteArray& data, const QStringList& allowedClasses, Error* error = nullptr);

    // Calls for initWithCoder: each reads from the object being decoded.
    bool containsValue(const QString& key) const;
    Value decodeObject(const QString& key);
    // decodeObject narrowed to one class: null when absent or of another class.
    template <typename T>
    std::shared_ptr<T> decodeObjectOfClass(const QString& key) { return decodeObject(key).as<T>(); }
    // decodeObject that also allows `classes` (and what derives from them)
    // for this value and everything inside it, as a class names the classes of
    // its own fields; the decode's allowed classes are as before afterwards.
    Value decodeObjectOfClasses(const QString& key, const QStringList& classes);
    // decodeObjectOfClasses for a field that does not keep its target (a
    // weak_ptr, written with encodeConditionalObject): it may name an object
    // that is still being decoded, which then comes back half made and must
    // only be stored, not asked anything, until the decode ends.
    Value decodeWeakObjectOfClasses(const QString& key, const QStringList& classes);
    // Scalars, stored inline or as a reference to a number entry (as some
    // archivers write numbers); absent reads as false, 0 or 0.0, anything
    // but a number fails the decode.
    bool decodeBool(const QString& key);
    qint64 decodeInteger(const QString& key);
    double decodeDouble(const QString& key);
    QString decodeString(const QString& key) { return decodeObject(key).toString(); }

    // Marks the whole decode as failed (the first error is kept); for an
    // initWithCoder that finds inconsistent data.
    void failWithError(const Error& error);
    // failWithError for a stored value this program does not know (a type,
    // target or time of day out of range) in an archive that is otherwise
    // sound: an object that can keep what it cannot read may recover from it
    // (decodeRecoveringFromUnknownValues); for everyone else it is a failure.
    void failWithUnknownValue(const Error& error);
    // Runs `decode`, which reads fields of the object being decoded. When it
    // fails only because of an unknown value, the failure is withdrawn and
    // answered, and the decode goes on; otherwise an unset Error is answered
    // (any other failure stays the decode's, see hasFailed).
    Error decodeRecoveringFromUnknownValues(const std::function<bool()>& decode);
    // The same for an object that keeps itself as stored whatever went wrong
    // inside it (damaged fields, a class not allowed, objects nested too
    // deeply): every failure of `decode` is withdrawn and answered. Nothing
    // `decode` failed on stays decoded, so an object it shares with what is
    // decoded later is read again there.
    Error decodeRecoveringFromFailures(const std::function<bool()>& decode);
    // The object being decoded as the archive stores it, for an object that
    // keeps what it cannot read and writes it back unchanged.
    KeyedArchivedObject archivedObject() const;
    bool hasFailed() const;
    Error error() const;

private:
    enum class Recovery { UnknownValues, AnyFailure };
    Error decodeRecovering(const std::function<bool()>& decode, Recovery recovery);

    struct State;
    std::unique_ptr<State> d_;
};

} // namespace platform
