#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

namespace platform {

// File names on Linux are byte strings. Callers hand over QString paths, which
// are encoded once; names read from directories stay bytes from there on, so a
// name that is not valid UTF-8 is never decoded, altered or lost on the way
// (QFile::decodeName replaces such bytes and cannot give them back).
class NativePath {
public:
    static QByteArray encode(const QString& path);
    static QString decode(const QByteArray& path);

    // Whether `path` survives decode() and encode() unchanged, i.e. whether a
    // QString can name it. Callers that walk folders leave the others alone.
    static bool isRepresentable(const QByteArray& path);

    // `directory` + "/" + `name`, without doubling a trailing slash.
    static QByteArray join(const QByteArray& directory, const QByteArray& name);

    // The folder holding `path` ("." for a bare name, "/" for a top-level item)
    // and its last component; trailing slashes are ignored.
    static QByteArray parent(const QByteArray& path);
    static QByteArray lastComponent(const QByteArray& path);

    // One usable directory entry name: not empty, not "." or "..", no "/" and no NUL.
    static bool isSingleComponent(const QByteArray& name);

    // The longest name a directory entry may have, in bytes.
    static constexpr qsizetype maximumNameBytes = 255;
    // A name that can become a new directory entry: a single component that
    // fits maximumNameBytes once encoded. Anything else fails with EINVAL
    // ("empty", ".", "..", a "/" or NUL inside) or ENAMETOOLONG, naming it,
    // so that a computed name never silently lands somewhere else.
    static bool checkNewName(const QString& name, Error* error);
};

} // namespace platform
