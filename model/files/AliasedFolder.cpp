#include "model/files/AliasedFolder.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString aliasKey = QStringLiteral("alias");
const QString pathKey = QStringLiteral("path");

// Absolute, with "~" expanded and every link in it resolved.
QString resolvedPathForPath(const QString& path)
{
    const QString expanded = ComVantorel_FerloFolder::expandTildeInPath(path);
    const QString absolute = QDir::isAbsolutePath(expanded) ? expanded : QFileInfo(expanded).absoluteFilePath();
    return pemmetStringByResolvingSymlinksInPath(absolute);
}

// Asked at every path() with the alias's path and the stored one, which
// are mostly spelled alike: only unlike spellings are standardized.
bool samePath(const QString& a, const QString& b)
{
    return a == b || pemmetStandardizedPath(a) == pemmetStandardizedPath(b);
}

} // namespace

ComVantorel_FerloAliasedFolder::ComVantorel_FerloAliasedFolder() = default;
ComVantorel_FerloAliasedFolder::~ComVantorel_FerloAliasedFolder() = default;

bool ComVantorel_FerloAliasedFolder::setUpWithPath(const QString& path, platform::Error* error)
{
    path_ = resolvedPathForPath(path);
    alias_ = ComVantorel_PemmetFileAlias::fileAliasWithPath(path_);
    setIdentifier(generateIdentifierForPath(path_, error));
    return !storedIdentifier().isEmpty();
}

bool ComVantorel_FerloAliasedFolder::setUpWithAlias(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias,
                                                    platform::Error* error)
{
    alias_ = alias;
    path_ = alias ? alias->path() : QString();
    setIdentifier(generateIdentifierForPath(path_, error));
    return !storedIdentifier().isEmpty();
}

void ComVantorel_FerloAliasedFolder::registerIfWanted()
{
    if (!sourceMode() && !alwaysRegisters())
        return;
    registerFolder(sharedFolder());
    registerIdentifierForFolder(sharedFolder());
}

std::shared_ptr<ComVantorel_PemmetFileAlias> ComVantorel_FerloAliasedFolder::alias() const
{
    return alias_;
}

QString ComVantorel_FerloAliasedFolder::path() const
{
    syncPath();
    return path_;
}

std::optional<ComVantorel_PemmetFileAlias::InPlace> ComVantorel_FerloAliasedFolder::lookInPlace() const
{
    if (!alias_ || syncing_ || path_.isEmpty())
        return std::nullopt;
    std::optional<ComVantorel_PemmetFileAlias::InPlace> found = alias_->lookInPlace();
    // The alias's path spelled otherwise than the folder's is still the
    // folder's place (syncPath() keeps path_ then).
    if (!found || !S_ISDIR(found->attributes.stx_mode) || !samePath(found->path, path_))
        return std::nullopt;
    found->path = path_;
    return found;
}

bool ComVantorel_FerloAliasedFolder::aliasIsInaccessible() const
{
    return alias_ && alias_->isInaccessible();
}

bool ComVantorel_FerloAliasedFolder::liesInTrash(const QString& path) const
{
    const QStringList trashes = ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectoriesForPath(path);
    for (const QString& trash : trashes) {
        if (pemmetIsDescendantOfPath(path, trash) && !samePath(path, trash))
            return true;
    }
    return false;
}

void ComVantorel_FerloAliasedFolder::syncPath() const
{
    if (!alias_ || syncing_)
        return;
    const QString current = alias_->path();
    if (current.isEmpty() || samePath(current, path_))
        return;
    syncing_ = true;
    if (shouldFollow(current, alias_->isInaccessible()) && !liesInTrash(current)) {
        const auto self = std::const_pointer_cast<ComVantorel_FerloFolder>(sharedFolder());
        const bool wasRegistered = isRegistered();
        const QString oldPath = path_;
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
        center.post(pathWillChangeNotification, self);
        path_ = current;
        if (wasRegistered) {
            unregisterFolder(self, oldPath);
            registerIdentifierForFolder(self);
            registerFolder(self);
        }
        center.post(pathDidChangeNotification, self);
    } else if (holdsSuitablePlace(path_)) {
        // Stay bound to the place the folder has, rather than to the moved item.
        if (auto fresh = ComVantorel_PemmetFileAlias::fileAliasWithPath(path_)) {
            fresh->setDirty(true);
            alias_ = std::move(fresh);
        }
    }
    syncing_ = false;
}

bool ComVantorel_FerloAliasedFolder::isDirty() const
{
    return alias_ && alias_->isDirty();
}

void ComVantorel_FerloAliasedFolder::setDirty(bool dirty)
{
    if (alias_)
        alias_->setDirty(dirty);
}

bool ComVantorel_FerloAliasedFolder::isEqual(const platform::Object& other) const
{
    if (this == &other)
        return true;
    const auto* folder = dynamic_cast<const ComVantorel_FerloFolder*>(&other);
    if (!folder || !isSameKind(*folder))
        return false;
    const QString mine = path();
    return !mine.isEmpty() && samePath(mine, folder->path());
}

std::size_t ComVantorel_FerloAliasedFolder::hash() const
{
    static const std::size_t kindHash = qHash(QStringLiteral("ComVantorel_FerloAliasedFolder"));
    return kindHash;
}

void ComVantorel_FerloAliasedFolder::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    syncPath();
    ComVantorel_FerloFolder::encodeWithCoder(coder);
    if (alias_)
        coder.encodeObject(aliasKey, alias_);
    if (!path_.isEmpty())
        coder.encodeObject(pathKey, pemmetThreadSafeManager().pemmetDisplayPathForPath(path_));
}

bool ComVantorel_FerloAliasedFolder::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloFolder::initWithCoder(coder))
        return false;
    auto alias = coder.decodeObjectOfClass<ComVantorel_PemmetFileAlias>(aliasKey);
    QString path = expandTildeInPath(coder.decodeString(pathKey));
    // A stored path is used only as an absolute one, never against the
    // program's working folder.
    path = QDir::isAbsolutePath(path) ? pemmetStandardizedPath(path) : QString();
    if (!path.isEmpty() && alias && alias->lastResolvedPath().isEmpty())
        alias->setLastResolvedPath(path);
    alias_ = std::move(alias);
    path_ = path;
    syncPath();
    if (!alias_ && !path_.isEmpty())
        alias_ = ComVantorel_PemmetFileAlias::fileAliasWithPath(path_);
    if (path_.isEmpty())
        PemmetLog(QStringLiteral("Unarchived a folder without a path."));
    // An older archive may hold an empty identifier; such a folder could not
    // be found by identifier, so it gets one where its place can be read.
    if (storedIdentifier().isEmpty() && !path_.isEmpty())
        setIdentifier(generateIdentifierForPath(path_));
    return true;
}

platform::ObjectPtr ComVantorel_FerloAliasedFolder::awakeAfterDecoding()
{
    if (!sourceMode() && !alwaysRegisters())
        return shared_from_this();
    if (const Ptr registered = registeredFolderForPath(path_); registered && registered.get() != this) {
        registered->setPaused(isPaused());
        registered->setNeedsPolling(needsPolling());
        return registered;
    }
    registerFolder(sharedFolder());
    registerIdentifierForFolder(sharedFolder());
    return shared_from_this();
}
