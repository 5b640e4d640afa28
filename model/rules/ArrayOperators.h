#pragma once

#include "platform/core/Value.h"

// The condition operators on lists (a file's tags, keywords, download
// sources, ...). Elements and arguments may be wrapped values; they count as
// the values they hold. Thread-safe.
class ComVantorel_FerloArrayOperators {
public:
    ComVantorel_FerloArrayOperators() = delete;

    // Every element of `argument` (a list) is an element of the list; order
    // and repeats play no part, and an empty argument gives YES. Any other
    // argument raises "NSInvalidArgumentException".
    static bool ferloContainsObjects(const platform::Array& array, const platform::Value& argument);
    // Some text element contains `argument`, ignoring case
    // (ComVantorel_FerloStringOperators::ferloContainsObject); other elements
    // are passed over.
    static bool ferloContainsObjectThatContainsObject(const platform::Array& array, const platform::Value& argument);
    // Some text element contains the domain `argument`
    // (ComVantorel_FerloStringOperators::ferloContainsDomain).
    static bool ferloContainsObjectThatContainsDomain(const platform::Array& array, const platform::Value& argument);
    // Some text element matches the pattern as a name
    // (ComVantorel_FerloStringOperators::ferloMatchesPattern); other elements
    // are passed over. Raises as ComVantorel_FerloPatternOperand does.
    static bool ferloContainsObjectThatMatchesPattern(const platform::Array& array, const platform::Value& pattern);
};
