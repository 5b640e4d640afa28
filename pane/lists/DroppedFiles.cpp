/*
 * Reads a drag in two steps: localPaths() gives the whole list of paths or nothing, and the
 * callers then accept it only if it holds exactly one path of their kind. An empty string or list
 * means the drag does not fit.
 */
#include "pane/lists/DroppedFiles.h"

#include "model/files/Folder.h"
#include "model/rules/RulesFile.h"
#include "platform/system/Bundle.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QString onlyPath(const QMimeData* mime)
{
    const QStringList paths = ComVantorel_FerloDroppedFiles::localPaths(mime);
    return paths.size() == 1 ? paths.first() : QString();
}

bool isBundle(const QFileInfo& info)
{
    const QString suffix = info.suffix();
    return suffix == QLatin1String(platform::Bundle::applicationExtension)
        || suffix == QLatin1String(platform::Bundle::paneExtension);
}

} // namespace

QStringList ComVantorel_FerloDroppedFiles::localPaths(const QMimeData* mime)
{
    // The raw list is measured before urls() parses it, so an oversized drag costs little.
    if (!mime || !mime->hasUrls() || mime->data(QStringLiteral("text/uri-list")).size() > maxListSize)
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() > maxUrls)
        return {};
    QStringList paths;
    for (const QUrl& url : urls) {
        // One URL that is not a local file rejects the whole drag, even if the others are local.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

QString ComVantorel_FerloDroppedFiles::rulesFilePath(const QMimeData* mime)
{
    const QString path = onlyPath(mime);
    const bool isRulesFile = QFileInfo(path).suffix().compare(ComVantorel_FerloRulesFile::fileExtension, Qt::CaseInsensitive) == 0;
    return isRulesFile ? path : QString();
}

QString ComVantorel_FerloDroppedFiles::folderPath(const QMimeData* mime)
{
    const QString path = onlyPath(mime);
    return isWatchablePath(path) ? path : QString();
}

bool ComVantorel_FerloDroppedFiles::isWatchablePath(const QString& path)
{
    const QFileInfo info(path);
    // folderPath() passes an empty path when the drag has no single item, which is refused here.
    if (path.isEmpty() || !info.exists())
        return false;
    if (info.isDir())
        return !isBundle(info);
    // What gets here exists and is not a directory, so an ordinary file is refused.
    return ComVantorel_FerloFolder::isSavedSearchPath(path);
}
