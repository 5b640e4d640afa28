#pragma once

#include "platform/core/PropertyList.h"
#include "platform/core/Value.h"

#include <optional>

// The one-entry dictionaries that stand for values a property list format
// cannot hold natively, and how deep lists may nest. PropertyList's writer and
// both readers share these rules, so that what one writes the others read
// back as the same value.
namespace platform::plistmarkers {

// {"$ferloDate": <real seconds since 2001>}: a date outside the whole-second,
// 32-bit range native dates are written in. Used in both formats.
inline const QString& dateKey()
{
    static const QString key = QString::fromLatin1(PropertyList::dateMarkerKey);
    return key;
}

// {"CF$UID": <integer>}: the XML spelling of a UID (XML has no UID element).
inline const QString& uidKey()
{
    static const QString key = QStringLiteral("CF$UID");
    return key;
}

// UIDs are 32-bit, as other writers hold them.
constexpr qint64 maxUid = 0xFFFFFFFF;

inline bool isDateMarkerEntry(const Dictionary::Entry& e) { return e.first == dateKey() && e.second.isReal(); }

inline bool isUidMarkerEntry(const Dictionary::Entry& e)
{
    return e.first == uidKey() && e.second.isInteger() && e.second.toInteger() >= 0 && e.second.toInteger() <= maxUid;
}

inline bool isDateMarker(const Dictionary& d) { return d.count() == 1 && isDateMarkerEntry(d.entries().front()); }

inline bool isUidMarker(const Dictionary& d) { return d.count() == 1 && isUidMarkerEntry(d.entries().front()); }

// The value the dictionary of the one entry `e` stands for when it is a
// marker (a reader need not make the dictionary to learn it).
inline std::optional<Value> decode(const Dictionary::Entry& e, bool xml)
{
    if (isDateMarkerEntry(e))
        return Value(Date(e.second.toReal()));
    if (xml && isUidMarkerEntry(e))
        return Value(Uid{static_cast<std::uint64_t>(e.second.toInteger())});
    return std::nullopt;
}

// The value a dictionary read from a list stands for: a Date or a Uid for a
// marker, nothing for a plain dictionary.
inline std::optional<Value> decode(const Dictionary& d, bool xml)
{
    return d.count() == 1 ? decode(d.entries().front(), xml) : std::nullopt;
}

// Nesting as the readers count it: the root container is level 1. An array
// may open up to maxDepth, a dictionary one level more, since it may be a
// marker that stands for a scalar.
inline bool mayOpen(bool dictionary, int level) { return level <= PropertyList::maxDepth + (dictionary ? 1 : 0); }

// What a dictionary read at `level` stands for: the value of a marker, the
// dictionary itself, or null when it nests deeper than maxDepth.
inline Value resolve(Dictionary d, bool xml, int level)
{
    if (auto marked = decode(d, xml))
        return *marked;
    return level <= PropertyList::maxDepth ? Value(std::move(d)) : Value();
}

inline QString tooDeep() { return QStringLiteral("nested deeper than %1 levels").arg(PropertyList::maxDepth); }

} // namespace platform::plistmarkers
