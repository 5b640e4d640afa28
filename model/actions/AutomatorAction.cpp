/*
 * Keeps an Automator workflow reference usable as data while refusing to run it. Path and search
 * text are both read through the alias that ComVantorel_FerloScriptReference gives for this
 * action; validity is always denied, and execution ends in one of two failures, depending on
 * whether the workflow can be located.
 */
#include "model/actions/AutomatorAction.h"

#include "model/actions/ScriptReference.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"



namespace {
const QString unavailable = QStringLiteral("Automator is not available on Linux.");
}

void ComVantorel_FerloAutomatorAction::registerKind()
{
    registerKindClass<ComVantorel_FerloAutomatorAction>(QStringLiteral("automator"));
}

QString ComVantorel_FerloAutomatorAction::workflowPath() const
{
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    return alias ? alias->path() : QString();
}

QString ComVantorel_FerloAutomatorAction::ferloSearchText() const
{
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    // Uses the last known path, so the name can be found even when the workflow no longer
    // resolves: "/a/b/Sort.workflow" gives "Sort.workflow".
    return alias ? alias->lastResolvedPath().section(QLatin1Char('/'), -1) : QString();
}

bool ComVantorel_FerloAutomatorAction::isValid(QString* reason) const
{
    if (reason)
        *reason = unavailable;
    return false;
}

bool ComVantorel_FerloAutomatorAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const auto alias = ComVantorel_FerloScriptReference::alias(*this);
    const QString path = workflowPath();
    // An empty path covers both a missing alias and one that does not resolve; the message then
    // shows the last known path, or "" without an alias.
    if (path.isEmpty())
        return reportFileError("Automator workflow failed", "Could not locate workflow: %@.", file, runDictionary,
                               platform::Array{alias ? alias->lastResolvedPath() : QString()});
    PemmetLog(QStringLiteral("Error executing Automator workflow %1: %2").arg(path, unavailable));
    reportFileError("Automator workflow failed", "Error executing automator workflow %@ on file %@.", file, runDictionary,
                    platform::Array{path, platform::Value(file)});
    // Set after the report, so that this is the error the file is left with.
    file->setLastError(platform::Error{QStringLiteral("FerloAutomatorDomain"), 1, unavailable});
    return false;
}

bool ComVantorel_FerloAutomatorAction::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloAction::initWithCoder(coder))
        return false;
    ComVantorel_FerloScriptReference::upgradePathParameter(*this, QStringLiteral("DEBUG: Converting Automator path %1 to alias."));
    return true;
}
