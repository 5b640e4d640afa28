#include "pane/shell/PrefModule.h"

#include "pemmet/Logging.h"

#include <QFileInfo>

namespace {

ComVantorel_FerloPrefModule::FileHandler& fileHandler()
{
    static ComVantorel_FerloPrefModule::FileHandler handler;
    return handler;
}

} // namespace

ComVantorel_FerloPrefModule::ComVantorel_FerloPrefModule() : pref_(std::make_unique<ComVantorel_FerloPref>()) {}

void ComVantorel_FerloPrefModule::setFileHandler(FileHandler handler)
{
    fileHandler() = std::move(handler);
}

bool ComVantorel_FerloPrefModule::openFile(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("ferlorules"), Qt::CaseInsensitive) != 0 || !fileHandler()) {
        PemmetLog(QStringLiteral("Unknown file: %1").arg(path));
        return false;
    }
    return fileHandler()(*pref_, path);
}
