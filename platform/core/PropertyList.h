#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QByteArray>

#include <functional>

namespace platform {

enum class PropertyListFormat { Xml, Binary };

// Reads and writes property lists of Values (XML and binary). Writing then
// reading gives an equal Value of the same kinds, and reading then writing one
// of our own lists gives the same bytes (dictionaries keep their key order).
// Malformed input is refused with an error; a partly read list is never
// answered.
//
// Dates are written natively when they are whole seconds within the 32-bit
// range the native encoding holds (about 1933 to 2069); every other date (the
// null date of the distant past, "never", fractions of a second) is written
// as the one-entry dictionary {"$ferloDate": <real seconds since 2001>},
// which reads back as that Date. Native dates of other writers' binary lists
// are read exactly, except that a fraction below a microsecond on an
// otherwise whole second is dropped.
//
// Numbers: integers cover the signed 64-bit range in both formats; an
// unsigned integer beyond it (from another writer) reads as a real. Reals
// keep every bit, -0.0, NaN and the infinities included (XML spells them
// "-0.0", "nan", "+infinity", "-infinity").
//
// UIDs are 32-bit; XML spells them {"CF$UID": <integer>}, as other writers do.
//
// Refused on writing (error code 1): a null value, an Object, a UID beyond
// 32 bits, a string or key holding U+0000 or a lone surrogate, in XML also
// the control characters and U+FFFE/U+FFFF that XML cannot carry, nesting
// deeper than maxDepth, and a dictionary shaped like a marker above (it
// would read back as a date or a UID).
//
// Refused on reading (error code 2): anything that is not one complete,
// well-formed list of the kinds above. XML is read strictly (see
// PropertyListXmlReader); a binary list's structure is checked before
// BinaryPropertyListReader decodes it (see BinaryPropertyListCheck).
//
// Both formats are written and read in time linear in the size of the list,
// without an intermediate tree: PropertyListWalker hands the Value to
// PropertyListXmlWriter or BinaryPropertyListWriter; common XML is read by
// PropertyListXmlFastReader, binary by BinaryPropertyListReader.
//
// Errors are in the domain "PropertyList".
class PropertyList {
public:
    static constexpr const char* dateMarkerKey = "$ferloDate";
    // Arrays and dictionaries nested deeper than this are refused on reading
    // and writing (the root container is level 1; a marker dictionary that
    // stands for a date or a UID is not a level of its own).
    static constexpr int maxDepth = 512;

    // Answers the encoded list, or an empty array with `error` set when the
    // value holds something a property list cannot (an Object, a null).
    static QByteArray write(const Value& root, PropertyListFormat format, Error* error = nullptr);
    // The same XML text handed to `sink` in pieces as it is made (see
    // PropertyListXmlWriter), for lists too large to hold twice. Answers false
    // with `error` set when the value cannot be written, and false with `error`
    // untouched when the sink refused a piece.
    static bool writeXml(const Value& root, const std::function<bool(const QByteArray&)>& sink,
                         Error* error = nullptr);

    // Answers the root value, or a null Value with `error` set. `format`, when
    // given, receives the format the data was in.
    static Value read(const QByteArray& data, Error* error = nullptr, PropertyListFormat* format = nullptr);
};

} // namespace platform
