#pragma once

#include "platform/core/Error.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

namespace platform {

class TextAccumulator;

// Collects the character data of an XML document part of an office format,
// driven by element local names (so any namespace prefix works):
// text counts only inside a text element and outside every skipped element;
// the end of a line element ends a line; break and tab elements stand for a
// line break and a tab. QXmlStreamReader parses without recursion, expands no
// external entities and bounds internal entity expansion.
class XmlTextCollector {
public:
    struct Rules {
        QSet<QString> textElements;
        QSet<QString> lineElements;
        QSet<QString> breakElements;
        QSet<QString> tabElements;
        QSet<QString> skippedElements;
        // An element standing for spaces, with an attribute (by local name) giving how many (1 when absent).
        QString spaceElement;
        QString spaceCountAttribute;
        // Runs of white space inside text count as one space.
        bool collapseWhiteSpace = false;
    };

    // False with a CannotRead error when the XML is not well formed.
    static bool collect(QByteArrayView xml, const Rules& rules, TextAccumulator* out, Error* error);
};

} // namespace platform
