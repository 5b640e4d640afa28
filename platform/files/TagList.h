#pragma once

#include <QByteArray>
#include <QStringList>

namespace platform {

// The text form of a tag list as kept in the "user.xdg.tags" attribute: tags in
// UTF-8, separated by commas.
//
// A tag may itself contain a comma, so encoding escapes with a backslash: a
// comma inside a tag is written "\," and a backslash "\\". Decoding reads a
// backslash as "take the next byte as it is" (a lone backslash at the very end
// stays a backslash), so lists written by tools that never escape read back
// unchanged unless a tag of theirs holds a backslash. Empty tags carry no
// meaning and are dropped both ways; order and repeats are kept.
class TagList {
public:
    static QByteArray encode(const QStringList& tags);
    static QStringList decode(const QByteArray& text);
};

} // namespace platform
