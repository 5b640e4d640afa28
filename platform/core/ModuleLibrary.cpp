#include "platform/core/ModuleLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

QStringList candidatePaths(const QString& fileName)
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QStringList paths;
    if (!program.isEmpty()) {
        const QDir bin = QFileInfo(program).dir();
        paths.append(bin.filePath(QStringLiteral("../lib/") + fileName));
        paths.append(bin.filePath(QStringLiteral("../../../../lib/") + fileName));
    }
    paths.append(QStringLiteral(FERLO_MODULE_BUILD_DIR "/") + fileName);
    return paths;
}

} // namespace

ModuleLibrary::ModuleLibrary(const QString& fileName)
{
    const QStringList paths = candidatePaths(fileName);
    QString chosen = paths.last();
    for (const QString& path : paths) {
        if (QFileInfo::exists(path)) {
            chosen = path;
            break;
        }
    }
    library_ = std::make_unique<LazyLibrary>(QFile::encodeName(chosen).constData());
}

} // namespace platform
