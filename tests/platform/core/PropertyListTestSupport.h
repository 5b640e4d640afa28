/*
 * Walks two property-list values in step and reports each mismatch through GoogleTest with the
 * path at which it was found, so a failure deep in a nested list can be located.
 */
#pragma once

#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Comparisons the property-list tests share.
namespace platform::plisttest {

inline std::string text(const Value& v) { return v.description().toStdString(); }

// Equal values of the same kind all the way down; reals compare by bits so
// that -0.0 and NaN count.
inline void expectSame(const Value& expected, const Value& actual, const std::string& where)
{
    // A fatal failure returns from this call only, so a caller further up still goes on to the
    // next sibling.
    ASSERT_EQ(expected.type(), actual.type()) << where << ": " << text(expected) << " read as " << text(actual);
    switch (expected.type()) {
    case Value::Type::Real: {
        const double e = expected.toReal(), a = actual.toReal();
        // Plain equality would take 0.0 for -0.0 and reject NaN against NaN; any two NaNs match
        // here.
        EXPECT_TRUE((std::isnan(e) && std::isnan(a)) || (e == a && std::signbit(e) == std::signbit(a)))
            << where << ": " << formatReal(e).toStdString() << " read as " << formatReal(a).toStdString();
        break;
    }
    case Value::Type::Date:
        EXPECT_EQ(expected.toDate().timeIntervalSinceReferenceDate(), actual.toDate().timeIntervalSinceReferenceDate())
            << where;
        break;
    case Value::Type::Array: {
        const Array e = expected.toArray(), a = actual.toArray();
        // Must come before the loop, which indexes both arrays by the expected count.
        ASSERT_EQ(e.count(), a.count()) << where;
        for (qsizetype i = 0; i < e.count(); ++i)
            expectSame(e[i], a[i], where + "/" + std::to_string(i));
        break;
    }
    case Value::Type::Dictionary: {
        const Dictionary e = expected.toDictionary(), a = actual.toDictionary();
        ASSERT_EQ(e.keys(), a.keys()) << where << ": keys or their order differ";
        // The path grows by key or index, as in "where/Name/0".
        for (const auto& [key, value] : e)
            expectSame(value, a.value(key), where + "/" + key.toStdString());
        break;
    }
    default: EXPECT_TRUE(expected.isEqual(actual)) << where << ": " << text(expected) << " read as " << text(actual);
    }
}

} // namespace platform::plisttest
