#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QDBusVariant>
#include <QVariant>

namespace platform {

// How a platform::Value travels over D-Bus. Every kind has one wire form:
//
//   Dictionary   a{sv}   each value in its own wire form, inside the variant
//   Array        av      likewise
//   Bool         b
//   Integer      x       64-bit signed
//   Real         d
//   String       s       must not hold a NUL or an unpaired surrogate (D-Bus
//                        strings are NUL-terminated UTF-8, so either would be
//                        cut or altered on the way)
//   Data         ay
//   Date         (sd)    ("date", seconds since 2001-01-01 00:00:00 UTC); the
//                        double keeps Date::never() and distantPast() exact
//   Null         (s)     ("null")
//
// D-Bus has no date or null type, hence the two tagged structures: the tag
// makes them readable in a bus monitor and leaves room for other tags.
// Objects do not travel as values: archive them and send the keyed-archive
// bytes as `ay` (wrapArchive/unwrapArchive). A Uid only means something
// inside its archive and is refused too. Dictionaries arrive with their keys
// sorted (order never affects equality).
//
// Whatever comes off the bus is hostile input. Decoding also accepts the
// forms other peers commonly send: integers of any width (y n q i u x, and t
// within the signed range), arrays of any element type (`as` becomes an
// Array of strings) and dictionaries with string keys and any value type.
// Anything else (object paths, signatures, file descriptors, unknown
// structures or tags, non-string keys, a variant directly inside a variant,
// nesting deeper than maxNestingDepth) fails with an IPC BadValue error that
// says where in the value it was found; nothing partial is answered.
class DBusCodec {
public:
    // Arrays and dictionaries nested inside each other, counting the
    // outermost. A level costs up to three D-Bus containers (array, entry,
    // variant) and a message may hold 64, so deeper values could not be sent.
    static constexpr int maxNestingDepth = 16;

    // The value in its wire form, ready to be a message argument or a slot's
    // return value; an invalid QVariant with `error` set when it cannot travel.
    // A Dictionary answers a QVariantMap, an Array a QVariantList.
    static QVariant encode(const Value& value, Error* error = nullptr);
    // encode() wrapped for an argument or return value of signature `v`.
    static QDBusVariant encodeVariant(const Value& value, Error* error = nullptr);

    // Reads a value as QtDBus delivers it (a reply argument, a slot parameter
    // of type QDBusVariant, QVariantMap or QVariantList, or anything inside).
    // `value` is only written on success.
    static bool decode(const QVariant& received, Value* value, Error* error = nullptr);
    // decode() narrowed to a dictionary (an `a{sv}` argument); any other kind fails.
    static bool decodeDictionary(const QVariant& received, Dictionary* dictionary, Error* error = nullptr);

    // Keyed-archive bytes as an `ay` argument, moved unchanged.
    static QVariant wrapArchive(const QByteArray& archive);
    // The archive bytes of an `ay` argument (also inside a variant); empty with
    // `error` set for any other type or an empty array.
    static QByteArray unwrapArchive(const QVariant& received, Error* error = nullptr);
};

} // namespace platform
