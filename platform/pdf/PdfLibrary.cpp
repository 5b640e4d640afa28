#include "platform/pdf/PdfLibrary.h"

#include "platform/core/LazyLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace platform {

namespace {

// The module of an installed program lies in the pane bundle's lib folder,
// beside the bin folder that holds the program or the helper's application
// (bin/FerloHelper.app/Contents/bin); a program of the build tree takes the
// one built with it.
QStringList candidatePaths()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString name = QString::fromLatin1(pdfModuleName);
    QStringList paths;
    if (!program.isEmpty()) {
        const QDir bin = QFileInfo(program).dir();
        paths.append(bin.filePath(QStringLiteral("../lib/") + name));
        paths.append(bin.filePath(QStringLiteral("../../../../lib/") + name));
    }
    paths.append(QStringLiteral(FERLO_MODULE_BUILD_DIR "/") + name);
    return paths;
}

struct Loaded {
    std::unique_ptr<LazyLibrary> library;
    const PdfBackend* backend = nullptr;

    Loaded()
    {
        const QStringList paths = candidatePaths();
        for (const QString& path : paths) {
            if (QFileInfo::exists(path)) {
                library = std::make_unique<LazyLibrary>(QFile::encodeName(path).constData());
                break;
            }
        }
        if (!library)
            library = std::make_unique<LazyLibrary>(QFile::encodeName(paths.first()).constData());
        PdfBackendFactory factory = nullptr;
        if (library->resolve(pdfBackendFactoryName, &factory))
            backend = factory();
    }
};

} // namespace

const PdfBackend* PdfLibrary::backend(Error* error)
{
    // Opened by the first caller; the others wait for it.
    static const Loaded loaded;
    if (!loaded.backend)
        fail(error, {QStringLiteral("PDF"), 1, loaded.library->problem()});
    return loaded.backend;
}

} // namespace platform
