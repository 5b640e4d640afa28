#pragma once

#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes a binary property list that BinaryPropertyListCheck has passed
// (references in range, no cycles, bounded nesting and sharing, string
// keys) into Values, in one pass over the objects reachable from the top.
//
// A container referenced twice reads as two equal containers; a set reads
// as an array. Integers of
// 1, 2 and 4 bytes are unsigned, of 8 bytes signed; of 16 bytes the low 8
// count, and beyond the signed range they read as a real. A native date is
// read exactly, except that a fraction below a microsecond on a whole
// second within the 32-bit range is dropped. A lone surrogate in a UTF-16
// string reads as U+FFFD. Strings of one key object share one QString. Every scalar is checked to lie within the data; an
// object of a kind a Value cannot hold (null, fill, an unknown marker)
// fails the read.
class BinaryPropertyListReader {
public:
    // The root value, or a null Value with `failure` describing the fault.
    static Value read(const QByteArray& data, QString* failure);
};

} // namespace platform
