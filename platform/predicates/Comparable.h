#pragma once

#include "platform/core/Value.h"

#include <optional>

namespace platform {

// An object that knows how it orders against other values: value wrappers,
// period markers, size and number proxies. A comparison predicate asks it in
// place of the built-in order of numbers, strings and dates.
//
// When one side of a comparison is a Comparable, the predicate asks the left
// side if it is one (left.compareTo(right)), otherwise the right side and
// inverts the answer (-right.compareTo(left)).
//
// "No order" (nullopt) makes <, <=, >, >=, == and BETWEEN false; != is
// NOT ==, so it is true when there is no order. An object that stands for
// no value at all (a number wrapper holding no number) answers
// isComparable() false: then every one of <, <=, >, >=, ==, != and BETWEEN
// is false, != included, so "is not 5" does not hold for a missing number.
class Comparable {
public:
    virtual ~Comparable() = default;

    // -1, 0 or 1 for this value against `other`; nullopt when the two have no order.
    virtual std::optional<int> compareTo(const Value& other) const = 0;

    // False when the object takes part in no comparison (see above).
    virtual bool isComparable() const { return true; }

    // The plain value (string, number, date, array, or null) that the string
    // and collection operators (MATCHES, LIKE, BEGINSWITH, ENDSWITH, IN,
    // CONTAINS, ANY/ALL) and the case/diacritic options work on; null when the
    // object stands for no plain value (such an object then takes part only
    // in ordering and equality through compareTo). A class that already has
    // a `Value plainValue() const` member overrides this one with it.
    virtual Value plainValue() const { return Value(); }

protected:
    Comparable() = default;
    Comparable(const Comparable&) = default;
    Comparable& operator=(const Comparable&) = default;
};

} // namespace platform
