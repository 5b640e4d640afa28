/*
 * Opens a preview dialog for one folder and passes its file info requests on as the controller's
 * own signal. The controller keeps no pointer to the dialog, which deletes itself when closed.
 */
#include "pane/shell/RulePreviewController.h"

#include "pane/preview/FolderPreviewDialog.h"

#include "model/files/Common.h"

ComVantorel_FerloRulePreviewController::ComVantorel_FerloRulePreviewController(QObject* parent) : QObject(parent)
{
}

void ComVantorel_FerloRulePreviewController::showPreviewForFolder(const ComVantorel_FerloFolder::Ptr& folder,
                                                                  QWidget* window, std::function<void()> handler)
{
    auto* sheet = new ComVantorel_FerloFolderPreviewDialog(std::make_unique<ComVantorel_FerloFolderPreviewSource>(folder),
                                                           ComVantorel_FerloCommon::importerPath(), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &ComVantorel_FerloFolderPreviewDialog::fileInfoRequested, this,
            &ComVantorel_FerloRulePreviewController::fileInfoRequested);
    // The sheet is the context object, so the handler does not depend on the controller still
    // being there.
    connect(sheet, &QDialog::finished, sheet, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    // Without a window there is nothing to be modal to, so the whole application is blocked
    // instead.
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
}
