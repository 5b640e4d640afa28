#pragma once

#include <QByteArray>
#include <QStringList>

namespace platform {

// The text form of a tag list as kept in the "user.xdg.tags" attribute: tags in
// UTF-8, separated by commas, as other programs write it.
//
// A tag may itself contain a comma, so two escapes of ours exist: "\," is a
// comma inside a tag and "\\" a backslash. Any other backslash is an ordinary
// character (other programs write "C:\dir" and mean it), so decoding keeps it,
// and encoding writes "\\" only where a backslash would otherwise be read as
// the start of an escape: before a comma or a backslash, and at the end of a
// tag. A tag without commas and backslashes is written exactly as it stands.
// Empty tags carry no meaning and are dropped both ways; order and repeats are
// kept.
class TagList {
public:
    static QByteArray encode(const QStringList& tags);
    static QStringList decode(const QByteArray& text);
};

} // namespace platform
