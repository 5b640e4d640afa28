#include "pemmet/SoundFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using Sounds = ComVantorel_PemmetSoundFiles;

// Lists `folder` and the folders below it, `depth` levels at most, until
// `found` holds maxFiles paths.
void collect(const QString& folder, int depth, QStringList& found)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (found.size() >= Sounds::maxFiles)
            return;
        if (entry.isDir()) {
            if (!entry.isSymLink() && depth < Sounds::maxDepth)
                collect(entry.filePath(), depth + 1, found);
        } else if (Sounds::isSoundFile(entry.fileName())) {
            found.append(entry.absoluteFilePath());
        }
    }
}

} // namespace

QStringList ComVantorel_PemmetSoundFiles::suffixes()
{
    return {QStringLiteral("oga"), QStringLiteral("ogg"), QStringLiteral("wav")};
}

bool ComVantorel_PemmetSoundFiles::isSoundFile(const QString& path)
{
    return suffixes().contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

QStringList ComVantorel_PemmetSoundFiles::inFolders(const QStringList& folders)
{
    QStringList found;
    for (const QString& folder : folders)
        collect(folder, 0, found);
    found.removeDuplicates();
    std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).completeBaseName().compare(QFileInfo(b).completeBaseName(), Qt::CaseInsensitive) < 0;
    });
    return found;
}
