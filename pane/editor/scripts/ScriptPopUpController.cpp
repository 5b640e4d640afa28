/*
 * Makes the embedded script the default item, turns a selection into a request to open or close
 * the editor, and runs the open panel through a replaceable runner.
 */
#include "pane/editor/scripts/ScriptPopUpController.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

ComVantorel_FerloScriptPopUpController::ComVantorel_FerloScriptPopUpController(QObject* parent)
    : ComVantorel_FerloPopUpController(parent)
{
    setDefaultItemTitle(embeddedItemTitle());
    setShowQuickListFirst(true);
}

ComVantorel_FerloScriptPopUpController::~ComVantorel_FerloScriptPopUpController()
{
    // An editor no popover took is the controller's to end.
    if (editor_ && !editor_->parent())
        delete editor_.data();
}

void ComVantorel_FerloScriptPopUpController::selectionChanged()
{
    ComVantorel_FerloPopUpController::selectionChanged();
    // The timer is bound to this controller, so nothing is sent if it is destroyed before the
    // event loop turns.
    if (isEmbeddedScript())
        QTimer::singleShot(0, this, [this] { emit optionsRequested(); });
    else
        emit optionsDismissed();
}

std::optional<ComVantorel_FerloOpenPanel::Answer> ComVantorel_FerloScriptPopUpController::runPanel(
    const ComVantorel_FerloOpenPanel::Request& request)
{
    return runPanel_(panelParent_, request);
}

QString ComVantorel_FerloScriptPopUpController::startDirectoryFor(const QString& currentFile)
{
    // For /a/b/x.js this is /a/b.
    return currentFile.isEmpty() ? QDir::homePath() : QFileInfo(currentFile).absolutePath();
}
