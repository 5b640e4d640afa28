#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

namespace platform {

// Reads a property list file without holding all of its text beside the
// values made from it. The text of an XML list is about as large as the
// values it stands for (a file database of 100,000 files: 56 MB), so it is
// read a window at a time into memory of its own, filled ahead of
// PropertyListXmlFastReader as it reports how far it came and given back
// behind it; the page cache the file passes through is not the reader's.
//
// A binary list, a file that changed while read, and XML that the fast
// reader does not take are read whole (AtomicFile::read) and handed to
// PropertyList::read, so that the answer is always the value, or the
// error, that those bytes give.
class PropertyListFile {
public:
    // The root value of the list in the file at `path`, or a null Value with
    // `error` set: an error of AtomicFile::read (a POSIX error naming the
    // file: ENOENT, EFBIG, EISDIR, ...) or of PropertyList::read (domain
    // "PropertyList"). Dictionaries read through the window get room for
    // `spareKeys` more keys (see PropertyListXmlFastReader), so that a
    // caller adding a key to each of many dictionaries does not move them all.
    // Keys and strings equal to one of `knownTexts` are read as that QString
    // (see PropertyListXmlFastReader), for a caller that looks them up by it.
    static Value read(const QString& path, qint64 maxBytes, Error* error = nullptr, qsizetype spareKeys = 0,
                      const QStringList& knownTexts = {});
};

} // namespace platform
