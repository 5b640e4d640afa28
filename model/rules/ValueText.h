#pragma once

#include "platform/core/Value.h"

#include <QString>

// The texts of condition values: what the rule editor shows for a value and
// what the rule search matches it against.
class ComVantorel_FerloValueText {
public:
    ComVantorel_FerloValueText() = delete;

    // A text as it is; a number's decimal text; a date in medium date and
    // short time style of the user's locale ("" for the null date); a list's
    // elements' display values joined with ", "; a wrapped value's display
    // value; other objects their description; null gives "".
    static QString ferloDisplayValue(const platform::Value& value);

    // As the display value, except that a list's elements are joined with
    // " " and a file alias gives the last component of its path.
    static QString ferloSearchText(const platform::Value& value);
};
