/*
 * Looks through a rule's actions for the first move or copy whose destination is the watched
 * folder itself, and returns a translated warning that names the folder. Paths are compared in
 * canonical form, so a link to the folder still matches. The rule is only read.
 */
#include "pane/editor/OwnFolderTransfer.h"

#include "model/actions/Action.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The same folder under any spelling of its path, links followed.
QString samePath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; cleaning the text still makes
    // "/a/b/" and "/a/./b" compare equal.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloOwnFolderTransfer", text);
}

} // namespace

QString ComVantorel_FerloOwnFolderTransfer::warning(const ComVantorel_FerloRule& rule,
                                                    const ComVantorel_FerloFolder* watched)
{
    if (!watched || watched->isAbstractFolder() || watched->path().isEmpty())
        return {};
    const QString own = samePath(watched->path());
    for (const ComVantorel_FerloRule::ActionPtr& action : rule.actionList()) {
        if (!action)
            continue;
        const bool move = action->actionName() == QLatin1String("move");
        if (!move && action->actionName() != QLatin1String("copy"))
            continue;
        const auto destination = action->parameter().as<ComVantorel_FerloFolder>();
        // A destination without a path of its own to compare cannot be the watched folder.
        if (!destination || destination->isAbstractFolder() || samePath(destination->path()) != own)
            continue;
        return (move ? tr("This rule moves files into \"%1\", the folder it watches. A file already there cannot be "
                          "moved into it, so each attempt fails and is reported.")
                     : tr("This rule copies files into \"%1\", the folder it watches. A file already there cannot be "
                          "copied onto itself, so each attempt fails and is reported."))
            .arg(watched->displayName());
    }
    return {};
}
