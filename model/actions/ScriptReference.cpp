#include "model/actions/ScriptReference.h"

#include "model/actions/ActionPaths.h"
#include "model/engine/RuleEngine.h"
#include "model/files/FileData.h"
#include "platform/files/NativePath.h"

#include "pemmet/Logging.h"

#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

std::shared_ptr<ComVantorel_PemmetFileAlias> ComVantorel_FerloScriptReference::alias(const ComVantorel_FerloAction& action)
{
    return action.parameter().as<ComVantorel_PemmetFileAlias>();
}

void ComVantorel_FerloScriptReference::upgradePathParameter(ComVantorel_FerloAction& action, const QString& debugFormat)
{
    const platform::Value parameter = action.parameter();
    if (!parameter.isString())
        return;
    const QString path = parameter.toString();
    if (pemmetDebugOn())
        PemmetLog(debugFormat.arg(path));
    auto reference = ComVantorel_PemmetFileAlias::fileAliasWithPath(path);
    if (!reference) {
        reference = std::make_shared<ComVantorel_PemmetFileAlias>();
        reference->setLastResolvedPath(path);
    }
    action.setParameter(reference);
}

namespace {

using Action = ComVantorel_FerloAction;
using Paths = ComVantorel_FerloActionPaths;

} // namespace

ComVantorel_FerloScriptReference::Follower::Follower(const std::shared_ptr<ComVantorel_FerloFileData>& file)
    : file_(file), alias_(ComVantorel_PemmetFileAlias::fileAliasWithPath(file->path())), path_(file->path())
{
    held_.reset(::open(platform::NativePath::encode(path_).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (const std::optional<struct statx> info = heldNow()) {
        given_ = platform::FileIdentity::ofItem(*info);
        givenLinks_ = info->stx_nlink;
    }
}

std::optional<struct statx> ComVantorel_FerloScriptReference::Follower::heldNow() const
{
    struct statx info {};
    if (!held_.isValid()
        || ::statx(held_.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME | STATX_NLINK, &info) != 0
        || !(info.stx_mask & STATX_NLINK))
        return std::nullopt;
    return info;
}

void ComVantorel_FerloScriptReference::Follower::follow(platform::Dictionary* runDictionary)
{
    Action::setRunFlag(runDictionary, Action::fileChangedKey);
    const std::optional<platform::FileIdentity> atPath = Paths::identityOf(path_);
    if (atPath && (!given_ || *atPath == *given_)) {
        file_->invalidateCachedData();
        // Linked anew where the walk may meet it (ln into a subfolder): each
        // new name is the rule's output, as a move's would be. A copy is
        // another item, and new.
        if (const std::optional<struct statx> info = heldNow(); info && givenLinks_ && info->stx_nlink > givenLinks_)
            noteHeldOutput(runDictionary, *info);
        return;
    }
    if (atPath) {
        // Rewritten where it stood: the file is what stands there now, and
        // what the script made of the item it was given (a backup) is its
        // output, or the rule would rewrite it again at every pass.
        file_->invalidateCachedData();
        noteOutput(runDictionary);
        return;
    }
    const QString now = alias_ ? alias_->path() : QString();
    if (!now.isEmpty() && now != path_) {
        file_->setURL(QUrl::fromLocalFile(now));
        // The file the script renamed or moved is the rule's output: a rule
        // that still matches it there must not act on it again (a script
        // adding a prefix would otherwise rename it without end).
        Action::setRunFlag(runDictionary, Action::trackOutputFileKey);
        return;
    }
    file_->invalidateCachedData();
    noteOutput(runDictionary);
}

void ComVantorel_FerloScriptReference::Follower::noteOutput(platform::Dictionary* runDictionary)
{
    // Held since before the script ran, the item's inode is its own: while
    // it has a name somewhere, nothing else can take it. Asked first: an
    // item the script unlinked (sed -i without a backup) is looked for
    // nowhere, which would read the folder and every Trash.
    const std::optional<struct statx> info = heldNow();
    if (!info || info->stx_nlink == 0)
        return;
    const QString found = alias_ ? alias_->path() : QString();
    if (!found.isEmpty() && found != path_ && Paths::identityOf(found) == platform::FileIdentity::ofItem(*info)) {
        Action::appendToRunList(runDictionary, Action::createdPathsKey, found);
        return;
    }
    // Its volume is the folder's: a move to another volume leaves no link.
    noteHeldOutput(runDictionary, *info);
}

void ComVantorel_FerloScriptReference::Follower::noteHeldOutput(platform::Dictionary* runDictionary,
                                                                 const struct statx& info) const
{
    Action::appendToRunList(runDictionary, Action::outputIdentitiesKey,
                            ComVantorel_FerloRuleEngine::fileIDForHeldItem(held_.get(), Paths::parentPath(path_), info));
}
