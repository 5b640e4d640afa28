#pragma once

#include <QString>

// What the text-content condition needs of a match pattern: whether it
// matches a text. The pattern class of the match tokens implements it (it
// derives from platform::Object as well, so that it travels in a
// platform::Value); the condition engine makes a pattern of a list of pattern
// tokens before it asks.
class ComVantorel_FerloStringMatching {
public:
    virtual ~ComVantorel_FerloStringMatching() = default;

    // Whether the pattern matches `string`; `isContent` says that the string
    // is a document's text rather than a name.
    virtual bool matchesString(const QString& string, bool isContent) const = 0;
};
