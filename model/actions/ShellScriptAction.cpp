/*
 * Runs the script held by the parameter, either embedded text or a referenced file, on one file
 * and reports how it ended. The embedded form is tried first throughout, then the file reference;
 * any other parameter is invalid and fails when executed. A run goes from preparing the options,
 * through the follower's snapshot and the script itself, to the follower's update of the file
 * data, which happens only on success.
 */
#include "model/actions/ShellScriptAction.h"

#include "model/actions/ScriptReference.h"
#include "model/engine/ActionProcessNotes.h"
#include "model/files/FileData.h"
#include "model/files/ScriptConditionEnvironment.h"
#include "model/scripts/ShellScript.h"

#include "pemmet/Logging.h"


#include <QFileInfo>


void ComVantorel_FerloShellScriptAction::registerKind()
{
    registerKindClass<ComVantorel_FerloShellScriptAction>(QStringLiteral("shellscript"));
}

bool ComVantorel_FerloShellScriptAction::isValid() const
{
    if (const auto script = parameter().as<ComVantorel_FerloShellScript>())
        return script->isValid();
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    // An alias that resolves to nothing gives an empty path, for which the existence test is
    // false.
    return alias && QFileInfo::exists(alias->path());
}

QString ComVantorel_FerloShellScriptAction::formatParameterForSignature() const
{
    if (const auto script = parameter().as<ComVantorel_FerloShellScript>())
        return script->signature();
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    return alias ? alias->path() : QString();
}

QString ComVantorel_FerloShellScriptAction::searchText() const
{
    const auto script = parameter().as<ComVantorel_FerloShellScript>();
    return script ? script->scriptText() : ComVantorel_FerloAction::searchText();
}

QString ComVantorel_FerloShellScriptAction::scriptPath() const
{
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    return alias ? alias->path() : QString();
}

bool ComVantorel_FerloShellScriptAction::reportFailure(const FilePtr& file, platform::Dictionary* runDictionary,
                                                       const QString& scriptPath, const std::optional<int>& status,
                                                       const platform::Error& error) const
{
    // An empty path marks an embedded script, which has no name to show, so the message mentions
    // the file alone.
    if (scriptPath.isEmpty())
        reportFileError("Shell script failed", "Error processing shell script on file %@.", file, runDictionary);
    else
        reportFileError("Shell script failed", "Error processing shell script %@ on file %@.", file, runDictionary,
                        platform::Array{scriptPath, platform::Value(file)});
    // A status exists only when the script exited by itself; otherwise the error carries the
    // reason.
    if (status)
        PemmetLog(QStringLiteral("Shellscript exited with non-successful status code: %1").arg(*status));
    else
        PemmetLog(QStringLiteral("Shellscript did not run to its end: %1").arg(error.description));
    return false;
}

bool ComVantorel_FerloShellScriptAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    // This is a copy, so the hook added below applies to this run and leaves the shared
    // environment alone.
    auto options = ComVantorel_FerloScriptConditionEnvironment::current().execution;
    if (const auto notes = ComVantorel_FerloActionProcessNotes::inRunDictionary(runDictionary))
        options.beforeRun = [notes](qint64 pid) { return notes->starting(pid); };
    // Must be made before the script starts: it opens the item and records its identity and link
    // count, which could not be recovered once the script had moved or replaced it.
    ComVantorel_FerloScriptReference::Follower follower(file);
    platform::Error error;
    std::optional<int> status;
    QString path;
    if (const auto script = parameter().as<ComVantorel_FerloShellScript>()) {
        status = script->executeWithArguments({file->path()}, &error, options);
    } else if (const auto alias = ComVantorel_FerloScriptReference::alias(*this)) {
        path = alias->path();
        // The current path is empty here, so the message names the last place where the script was
        // found.
        if (path.isEmpty())
            return reportFileError("Shell script failed", "Could not locate shell script: %@.", file, runDictionary,
                                   platform::Array{alias->lastResolvedPath()});
        status = ComVantorel_FerloShellScript::executeScript(path, QString(), {file->path()}, &error, options);
    } else {
        return reportFileError("Shell script failed", "Error processing shell script on file %@.", file, runDictionary);
    }
    // An empty optional also compares unequal to 0, so one test covers both failures: exit status
    // 3 and a script that never finished are reported, and only a real 0 goes on.
    if (status != 0)
        return reportFailure(file, runDictionary, path, status, error);
    // Logged before following, while the file still has the path the script was given.
    if (!path.isEmpty() && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Shellscript %1 executed successfully with file %2").arg(path, file->path()));
    follower.follow(runDictionary);
    return true;
}

bool ComVantorel_FerloShellScriptAction::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The base class must decode first, since the upgrade reads the parameter and replaces it if
    // it is a plain string.
    if (!ComVantorel_FerloAction::initWithCoder(coder))
        return false;
    ComVantorel_FerloScriptReference::upgradePathParameter(*this, QStringLiteral("DEBUG: Converting shell script path %1 to alias."));
    return true;
}
