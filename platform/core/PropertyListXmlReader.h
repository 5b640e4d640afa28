#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QByteArray>

namespace platform {

// The strict XML reader behind PropertyList::read.
//
// libplist 2.2's XML reader is lenient in ways that lose data silently: it
// answers a list cut short after a complete element, reads "12abc" as 12, a
// real it cannot parse as 0, a date it cannot parse as 1970 and broken base64
// as empty data. XML is therefore read here with QXmlStreamReader: the
// document must be well formed, hold one <plist> element with exactly one
// value, and every value must be spelled completely and correctly. Entity
// declarations are refused; nesting is bounded by PropertyList::maxDepth.
class PropertyListXmlReader {
public:
    // The root value, or a null Value with `error` set (domain "PropertyList").
    static Value read(const QByteArray& data, Error* error);
};

} // namespace platform
