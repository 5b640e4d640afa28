#include "model/actions/ScriptReference.h"

#include "model/files/FileData.h"

#include "pemmet/Logging.h"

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

ComVantorel_FerloScriptReference::Follower::Follower(const std::shared_ptr<ComVantorel_FerloFileData>& file)
    : file_(file), alias_(ComVantorel_PemmetFileAlias::fileAliasWithPath(file->path()))
{
}

void ComVantorel_FerloScriptReference::Follower::follow(platform::Dictionary* runDictionary)
{
    const QString now = alias_ ? alias_->path() : QString();
    if (now.isEmpty() || now == file_->path()) {
        file_->invalidateCachedData();
    } else {
        file_->setURL(QUrl::fromLocalFile(now));
        // The file the script renamed or moved is the rule's output: a rule
        // that still matches it there must not act on it again (a script
        // adding a prefix would otherwise rename it without end).
        ComVantorel_FerloAction::setRunFlag(runDictionary, ComVantorel_FerloAction::trackOutputFileKey);
    }
    ComVantorel_FerloAction::setRunFlag(runDictionary, ComVantorel_FerloAction::fileChangedKey);
}
