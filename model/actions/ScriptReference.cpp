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

void appendTo(platform::Dictionary* runDictionary, const QString& key, const QString& value)
{
    if (!runDictionary)
        return;
    platform::Array values = runDictionary->value(key).toArray();
    if (!runDictionary->value(key).isArray())
        runDictionary->setValue(key, values);
    values.append(value);
}

} // namespace

ComVantorel_FerloScriptReference::Follower::Follower(const std::shared_ptr<ComVantorel_FerloFileData>& file)
    : file_(file), alias_(ComVantorel_PemmetFileAlias::fileAliasWithPath(file->path())), path_(file->path())
{
    held_.reset(::open(platform::NativePath::encode(path_).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statx info {};
    if (held_.isValid()
        && ::statx(held_.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME, &info) == 0)
        given_ = platform::FileIdentity::ofItem(info);
}

void ComVantorel_FerloScriptReference::Follower::follow(platform::Dictionary* runDictionary)
{
    Action::setRunFlag(runDictionary, Action::fileChangedKey);
    const std::optional<platform::FileIdentity> atPath = Paths::identityOf(path_);
    if (atPath && (!given_ || *atPath == *given_)) {
        file_->invalidateCachedData();
        return;
    }
    if (atPath) {
        // Rewritten where it stood: the file is what stands there now, and
        // what the script made of the item it was given (a backup) is its
        // output, or the rule would rewrite it again at every pass.
        file_->invalidateCachedData();
        noteOutput(alias_ ? alias_->path() : QString(), runDictionary);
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
    noteOutput(now, runDictionary);
}

void ComVantorel_FerloScriptReference::Follower::noteOutput(const QString& found, platform::Dictionary* runDictionary)
{
    // Held since before the script ran, the item's inode is its own: while
    // it has a name somewhere, nothing else can take it.
    struct statx info {};
    if (!held_.isValid()
        || ::statx(held_.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME | STATX_NLINK, &info) != 0
        || !(info.stx_mask & STATX_NLINK) || info.stx_nlink == 0)
        return;
    if (!found.isEmpty() && found != path_ && Paths::identityOf(found) == platform::FileIdentity::ofItem(info)) {
        appendTo(runDictionary, Action::createdPathsKey, found);
        return;
    }
    // Its volume is the folder's: a move to another volume leaves no link.
    appendTo(runDictionary, Action::outputIdentitiesKey,
             ComVantorel_FerloRuleEngine::fileIDForStat(Paths::parentPath(path_), info));
}
