#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// Files dragged in from a file manager (text/uri-list of file: URIs), read
// as the lists take them: one item at a time.
class ComVantorel_FerloDroppedFiles {
public:
    // A longer list, or more URIs than this, is not read at all.
    static constexpr qsizetype maxListSize = qsizetype(1) << 20;
    static constexpr qsizetype maxUrls = 256;

    ComVantorel_FerloDroppedFiles() = delete;

    // The local paths of the drag, none when it names anything else.
    static QStringList localPaths(const QMimeData* mime);
    // The one rules file of the drag ("ferlorules" in any case), or "".
    static QString rulesFilePath(const QMimeData* mime);
    // The one folder of the drag that can be watched: an existing directory
    // that is not an application bundle, or a saved search; or "".
    static QString folderPath(const QMimeData* mime);
    // Whether the item at `path` can be watched: an existing directory that
    // is not an application bundle, or a saved search.
    static bool isWatchablePath(const QString& path);
};
