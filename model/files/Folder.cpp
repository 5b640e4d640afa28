#include "model/files/Folder.h"

#include "model/files/SmartFolder.h"

#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/NativePath.h"

#include <QRegularExpression>

#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString identifierKey = QStringLiteral("identifier");
const QString isPausedKey = QStringLiteral("isPaused");
const QString needsPollingKey = QStringLiteral("needsPolling");

QString lastComponent(const QString& path)
{
    const QString standardized = pemmetStandardizedPath(path);
    if (standardized == QLatin1String("/"))
        return standardized;
    return standardized.mid(standardized.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentPath(const QString& path)
{
    const QString standardized = pemmetStandardizedPath(path);
    const qsizetype slash = standardized.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : standardized.left(slash);
}

} // namespace

ComVantorel_FerloFolder::ComVantorel_FerloFolder() = default;
ComVantorel_FerloFolder::~ComVantorel_FerloFolder() = default;

QString ComVantorel_FerloFolder::invalidFolderIcon()
{
    return QStringLiteral("dialog-error");
}

QString ComVantorel_FerloFolder::inaccessibleFolderIcon()
{
    return QStringLiteral("dialog-warning");
}

QString ComVantorel_FerloFolder::expandTildeInPath(const QString& path)
{
    return pemmetThreadSafeManager().pemmetPathByExpandingTilde(path);
}

bool ComVantorel_FerloFolder::isSavedSearchPath(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(name).mid(dot + 1) == savedSearchExtension;
}

QString ComVantorel_FerloFolder::identifier() const
{
    return identifier_;
}

QString ComVantorel_FerloFolder::path() const
{
    return QString();
}

QString ComVantorel_FerloFolder::displayName() const
{
    const QString p = path();
    return p.isEmpty() ? QString() : lastComponent(p);
}

QString ComVantorel_FerloFolder::displayPath() const
{
    return pemmetThreadSafeManager().pemmetDisplayPathForPath(path());
}

QString ComVantorel_FerloFolder::displayContext() const
{
    const QString parent = parentPath(path());
    return parent.isEmpty() ? QString() : lastComponent(parent);
}

QString ComVantorel_FerloFolder::icon() const
{
    if (isAccessible()) {
        if (icon_.isEmpty())
            icon_ = placeIcon();
        return icon_;
    }
    return isValid() ? inaccessibleFolderIcon() : invalidFolderIcon();
}

void ComVantorel_FerloFolder::setIcon(const QString& icon)
{
    icon_ = icon;
}

QString ComVantorel_FerloFolder::placeIcon() const
{
    const QString p = pemmetStandardizedPath(path());
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const QList<std::pair<QString, const char*>> named{
        {info->homeDirectory(), "user-home"},
        {info->userDesktopDirectory(), "user-desktop"},
        {info->userDownloadsDirectory(), "folder-download"},
        {info->userDocumentsDirectory(), "folder-documents"},
    };
    for (const auto& [place, name] : named) {
        if (!p.isEmpty() && p == pemmetStandardizedPath(place))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("folder");
}

QStringList ComVantorel_FerloFolder::allPaths() const
{
    const QString p = path();
    return p.isEmpty() ? QStringList() : QStringList{p};
}

bool ComVantorel_FerloFolder::isValid() const
{
    return directoryExists(path());
}

bool ComVantorel_FerloFolder::isRegistered() const
{
    const QString id = identifier();
    return !id.isEmpty() && folderWithIdentifier(id).get() == this;
}

bool ComVantorel_FerloFolder::isSmartFolder() const
{
    return dynamic_cast<const ComVantorel_FerloSmartFolder*>(this) != nullptr;
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::concreteFolderForFile(const ComVantorel_FerloFileDataView&)
{
    return sharedFolder();
}

std::optional<QStringList> ComVantorel_FerloFolder::contents() const
{
    const QString p = path();
    if (p.isEmpty())
        return std::nullopt;
    platform::Error error;
    const platform::FileDescriptor folder =
        platform::DirectoryEntries::openDirectory(AT_FDCWD, platform::NativePath::encode(p), p, &error);
    const auto names = folder.isValid() ? platform::DirectoryEntries::list(folder.get(), p, &error) : std::nullopt;
    if (!names) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Could not list folder %1: %2").arg(p, error.description));
        return std::nullopt;
    }
    QStringList items;
    for (const QByteArray& name : *names) {
        if (name.startsWith('.'))
            continue;
        const QByteArray item = platform::NativePath::join(platform::NativePath::encode(p), name);
        if (!platform::NativePath::isRepresentable(item)) {
            PemmetLog(QStringLiteral("Leaving out an item of %1 whose name is not valid text.").arg(p));
            continue;
        }
        items.append(platform::NativePath::decode(item));
    }
    return items;
}

QString ComVantorel_FerloFolder::debugDescription() const
{
    return QStringLiteral("<%1> \"%2\"").arg(className(), displayName());
}

bool ComVantorel_FerloFolder::isEqual(const platform::Object& other) const
{
    return this == &other;
}

std::size_t ComVantorel_FerloFolder::hash() const
{
    return qHash(identifier_);
}

platform::ObjectPtr ComVantorel_FerloFolder::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}

void ComVantorel_FerloFolder::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // An identifier made of this machine's device and inode means nothing
    // to another reader, and could name one of its own folders there: a
    // host-independent archive leaves it out and the reader makes its own.
    static const QRegularExpression placeIdentifier(QStringLiteral("^[0-9]+-[0-9]+(-[0-9]+)?$"));
    if (!coder.isHostIndependent() || !placeIdentifier.match(identifier()).hasMatch())
        coder.encodeObject(identifierKey, identifier());
    coder.encodeBool(isPausedKey, paused_);
    coder.encodeBool(needsPollingKey, needsPolling_);
}

bool ComVantorel_FerloFolder::initWithCoder(platform::KeyedUnarchiver& coder)
{
    identifier_ = coder.decodeString(identifierKey);
    paused_ = coder.decodeBool(isPausedKey);
    needsPolling_ = coder.decodeBool(needsPollingKey);
    return true;
}

bool ComVantorel_FerloFolder::directoryExists(const QString& path)
{
    bool isDirectory = false;
    return !path.isEmpty() && pemmetThreadSafeManager().pemmetFileExistsAtPath(path, &isDirectory, true)
        && isDirectory;
}

bool ComVantorel_FerloFolder::itemExists(const QString& path)
{
    return !path.isEmpty() && pemmetThreadSafeManager().pemmetFileExistsAtPath(path, true);
}
