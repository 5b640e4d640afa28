#pragma once

#include "pane/preview/FolderPreviewEvaluator.h"
#include "pane/preview/FolderPreviewSource.h"

#include <QDBusConnection>
#include <QDialog>
#include <QThreadPool>

#include <functional>
#include <memory>

class ComVantorel_FerloFileInfoController;
class ComVantorel_FerloFilePreviewWindow;
class ComVantorel_FerloFolderPreviewEvaluator;
class ComVantorel_FerloFolderPreviewModel;
class ComVantorel_FerloFolderPreviewSortProxy;
class QAction;
class QLabel;
class QModelIndex;
class QTreeView;

// The folder rule preview: every file of a watched folder with the rules it
// matches now, when rules last matched it and its last error. Files are
// listed on a thread of their own and rows show as soon as they are listed;
// results fill in as the evaluator delivers them, the rows in view
// and in expanded folders first. From a row the user previews the file
// (Space), reveals it, copies its error or asks for its file info. A file's
// colour label and tags show beside its name; Help opens the window's page
// of the help (helpAnchor).
class ComVantorel_FerloFolderPreviewDialog : public QDialog {
    Q_OBJECT

public:
    // `importerPath`: ferloimporter, which draws PDF pages for the preview window.
    ComVantorel_FerloFolderPreviewDialog(std::unique_ptr<ComVantorel_FerloFolderPreviewSource> source,
                                         QString importerPath, QWidget* parent = nullptr);
    ~ComVantorel_FerloFolderPreviewDialog() override;

    static inline const QString helpAnchor = QStringLiteral("RuleStatus");

    QTreeView* outline() const { return outline_; }
    ComVantorel_FerloFolderPreviewModel* previewModel() const { return model_; }
    ComVantorel_FerloFolderPreviewEvaluator* evaluator() const { return evaluator_.get(); }
    ComVantorel_FerloFilePreviewWindow* previewWindow() const { return previewWindow_; }
    // The file info panel, made the first time a row's info is asked for.
    ComVantorel_FerloFileInfoController* fileInfo() const { return fileInfo_; }
    QLabel* statusBar() const { return statusBar_; }
    // Whether a listing of files is still under way.
    bool isListing() const { return pendingListings_ > 0; }

    // The bus on which Reveal looks for the file manager (the session bus unless set).
    void setFileManagerBus(const QDBusConnection& bus) { fileManagerBus_ = bus; }

    // The selected row's file ("" without a selection).
    QString selectedPath() const;
    void revealSelected();
    void copySelectedError();
    void togglePreview();
    void toggleStatusBar();
    // Sorts by `column` ascending; by the column already sorted so, descending.
    // Ctrl+1, Ctrl+2 and Ctrl+3 (and the outline's menu) sort by file, rules
    // and status, for the header takes no keyboard focus.
    void sortByColumn(int column);
    // Opens the file info panel on the selected row, with its records of
    // every rule once they have arrived, and tells fileInfoRequested.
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
    using Entries = std::vector<ComVantorel_FerloFolderPreviewSource::Entry>;
    using Jobs = std::vector<ComVantorel_FerloFolderPreviewEvaluator::Job>;
    // Runs `list` on the listing thread and hands its entries, with a job
    // for each, to `done` on this one.
    void runListing(std::function<Entries()> list, std::function<void(Entries, Jobs)> done);
    void listTopLevel();
    // Adds the next part of a long top-level listing, and lets the event
    // loop run before the rest: a window that sorts 10,000 new rows at once
    // stalls.
    void addTopLevelPart(std::shared_ptr<Entries> entries, std::shared_ptr<Jobs> jobs, std::size_t from);
    void listChildren(const QString& parentPath);
    void evaluateVisibleRows();
    void updateProgress();
    void selectionMoved();
    void updateCopyErrorAction();
    QModelIndex selectedSourceIndex() const;

    std::unique_ptr<ComVantorel_FerloFolderPreviewSource> source_;
    std::unique_ptr<ComVantorel_FerloFolderPreviewEvaluator> evaluator_;
    ComVantorel_FerloFolderPreviewModel* model_;
    ComVantorel_FerloFolderPreviewSortProxy* proxy_;
    QTreeView* outline_ = nullptr;
    QLabel* statusBar_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* progress_ = nullptr;
    QAction* copyErrorAction_ = nullptr;
    QDBusConnection fileManagerBus_ = QDBusConnection::sessionBus();
    ComVantorel_FerloFilePreviewWindow* previewWindow_;
    ComVantorel_FerloFileInfoController* fileInfo_ = nullptr;
    // One thread that alone uses the source (and its database) after construction.
    QThreadPool listingPool_;
    int pendingListings_ = 0;
    static constexpr std::size_t rowsPerPart = 500;
};
