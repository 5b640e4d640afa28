#include "model/files/SpecialFolder.h"

#include "model/files/UnavailableFolder.h"

#include "pemmet/SystemInfo.h"

#include "platform/system/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>

ComVantorel_FerloSpecialFolder::ComVantorel_FerloSpecialFolder() = default;
ComVantorel_FerloSpecialFolder::~ComVantorel_FerloSpecialFolder() = default;

QString ComVantorel_FerloSpecialFolder::icon() const
{
    if (specialIcon_.isEmpty())
        specialIcon_ = makeIcon();
    return specialIcon_;
}

std::size_t ComVantorel_FerloSpecialFolder::hash() const
{
    return qHash(identifier());
}

platform::ObjectPtr ComVantorel_FerloSpecialFolder::awakeAfterDecoding()
{
    const Ptr folder = processFolder();
    if (!folder)
        return ComVantorel_FerloUnavailableFolder::make(*this);
    if (sourceMode()) {
        folder->setPaused(isPaused());
        folder->setNeedsPolling(needsPolling());
    }
    return folder;
}

ComVantorel_PemmetBrowserEnvironment ComVantorel_FerloSpecialFolder::clientEnvironment()
{
    return ComVantorel_PemmetBrowserEnvironment::forPaths(ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths());
}

QString ComVantorel_FerloSpecialFolder::applicationIcon(const QStringList& desktopIds, const QString& fallback)
{
    const ComVantorel_PemmetBrowserEnvironment environment = clientEnvironment();
    for (const QString& dataDir : environment.dataDirs) {
        for (const QString& id : desktopIds) {
            const QString file = dataDir + QStringLiteral("/applications/") + id;
            if (!QFileInfo(file).isFile())
                continue;
            const auto entry = platform::DesktopEntry::load(file, id, nullptr);
            const QString icon = entry ? entry->icon() : QString();
            // A theme name, or an image given by its full path.
            if (!icon.isEmpty() && (QDir::isAbsolutePath(icon) || !icon.contains(QLatin1Char('/'))))
                return icon;
        }
    }
    return fallback;
}
