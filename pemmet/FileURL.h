#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// File addresses ("file:///home/me/a%20b.pdf") as browsers record them and as
// callers hand them over. Only local files count: the host must be empty or
// "localhost". Percent escapes are decoded as UTF-8.
class ComVantorel_PemmetFileURL {
public:
    // The absolute local path of a file URL; none for another scheme, a remote
    // host, a relative or empty path, or a path holding a NUL character.
    static std::optional<QString> localPath(const QUrl& url);
    static std::optional<QString> localPath(const QString& text);

    // True when `text` reads as a URL of the "file" scheme (any case), so that
    // callers taking "a path or a file URL" can tell the two apart.
    static bool looksLikeFileURL(const QString& text);
};
