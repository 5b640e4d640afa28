#pragma once

#include "platform/core/Date.h"

#include <optional>

// A value that a wrapped date (ComVantorel_FerloDate) compares with by asking
// it, rather than as a plain date: the relative-period markers ("today", "this
// week", ...), which hold when the date lies in the period that contains now,
// and the predicate proxy token, which stands for a captured date. Such
// objects derive from platform::Object as well, so that they travel in a
// platform::Value.
class ComVantorel_FerloDateComparand {
public:
    virtual ~ComVantorel_FerloDateComparand() = default;

    // Where `date` lies against this value: -1 before it, 0 within (the same),
    // 1 after it; nothing when it cannot tell (a calendar that gives no
    // range), and then no comparison with it holds.
    virtual std::optional<int> compareDate(platform::Date date) const = 0;
};
