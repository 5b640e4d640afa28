#pragma once

#include "platform/core/Value.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Reads the XML property lists this system and other writers commonly make
// straight from their UTF-8 bytes, several times faster than a general XML
// parser: a declaration of version 1.0 in UTF-8, the PropertyList-1.0
// doctype, comments, whitespace between elements, elements without
// attributes (<plist> may carry version="1.0") and text with the five
// predefined entities and character references.
//
// It answers only what it has read completely and found well formed; for
// anything else (another encoding, a CDATA section, an internal doctype
// subset, a raw carriage return, any error at all) it answers nothing, and
// PropertyListXmlReader reads the text with its strict, general parser,
// which gives the same value or the error. Scalars are spelled as that
// reader takes them (PropertyListXmlScalars), numbers and dates straight
// from their bytes. Equal keys and strings share one QString
// (SharedTextTable), wherever in the list they occur.
//
// `reached`, when given, is told the offset the reading has come to, about
// once every `reachedStep` bytes, before the next element of an array or a
// dictionary is read. Nothing before that offset is read again, so a caller
// that fills the data as it goes may drop what lies behind it; the text of
// one element is read without a call.
//
// Each dictionary is made with room for exactly its keys and `spareKeys`
// more, for a caller that will add as many to every dictionary it reads.
//
// `knownTexts` are the texts a caller will look keys up by (its literals):
// a key or string read that equals one of them is given as that very
// QString, so that a lookup finds it by address (and a literal's
// characters are neither copied nor counted).
class PropertyListXmlFastReader {
public:
    static constexpr qsizetype reachedStep = qsizetype(1) << 18;

    static std::optional<Value> read(const QByteArray& data,
                                     const std::function<void(qsizetype offset)>& reached = {},
                                     qsizetype spareKeys = 0, const QStringList& knownTexts = {});
};

} // namespace platform
