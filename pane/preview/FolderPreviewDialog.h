#pragma once

#include "pane/preview/FolderPreviewSource.h"

#include <QDialog>

#include <memory>

class ComVantorel_FerloFilePreviewWindow;
class ComVantorel_FerloFolderPreviewEvaluator;
class ComVantorel_FerloFolderPreviewModel;
class ComVantorel_FerloFolderPreviewSortProxy;
class QLabel;
class QModelIndex;
class QTreeView;

// The folder rule preview: every file of a watched folder with the rules it
// matches now, when rules last matched it and its last error. Rows show at
// once; results fill in as the evaluator delivers them, the rows in view
// and in expanded folders first. From a row the user previews the file
// (Space), reveals it, copies its error or asks for its file info.
class ComVantorel_FerloFolderPreviewDialog : public QDialog {
    Q_OBJECT

public:
    // `importerPath`: ferloimporter, which draws PDF pages for the preview window.
    ComVantorel_FerloFolderPreviewDialog(std::unique_ptr<ComVantorel_FerloFolderPreviewSource> source,
                                         QString importerPath, QWidget* parent = nullptr);
    ~ComVantorel_FerloFolderPreviewDialog() override;

    QTreeView* outline() const { return outline_; }
    ComVantorel_FerloFolderPreviewModel* previewModel() const { return model_; }
    ComVantorel_FerloFolderPreviewEvaluator* evaluator() const { return evaluator_.get(); }
    ComVantorel_FerloFilePreviewWindow* previewWindow() const { return previewWindow_; }
    QLabel* statusBar() const { return statusBar_; }

    // The selected row's file ("" without a selection).
    QString selectedPath() const;
    void revealSelected();
    void copySelectedError();
    void togglePreview();
    void toggleStatusBar();
    void requestFileInfo();

signals:
    // The file info panel's hook: show `path` as the rules see it, with the
    // rule chosen first (the first matching one, else the first rule; "" for none).
    void fileInfoRequested(const QString& path, const QString& ruleName);
    // Every listed row has its result.
    void evaluationFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void connectOutline();
    void startEvaluation();
    void evaluateVisibleRows();
    void evaluateBelow(const QModelIndex& sourceParent);
    void updateProgress();
    void selectionMoved();
    QModelIndex selectedSourceIndex() const;

    std::unique_ptr<ComVantorel_FerloFolderPreviewSource> source_;
    std::unique_ptr<ComVantorel_FerloFolderPreviewEvaluator> evaluator_;
    ComVantorel_FerloFolderPreviewModel* model_;
    ComVantorel_FerloFolderPreviewSortProxy* proxy_;
    QTreeView* outline_ = nullptr;
    QLabel* statusBar_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* progress_ = nullptr;
    ComVantorel_FerloFilePreviewWindow* previewWindow_;
};
