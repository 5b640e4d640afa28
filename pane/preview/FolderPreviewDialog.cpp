/*
 * Lists a folder's files in a sortable outline and fills in their rule results as they arrive.
 * Listings run on a one-thread pool and come back to the dialog's thread, which adds the rows to
 * model_ and then hands their jobs to evaluator_; its results go back into the model. Progress is
 * worked out anew from the model after listings and results. The view deals in proxy_ indexes and
 * the model in its own, so the selection and the visible rows are mapped before the model is
 * asked.
 */
#include "pane/preview/FolderPreviewDialog.h"

#include "pane/preview/FileInfoController.h"
#include "pane/preview/FilePreviewWindow.h"
#include "pane/preview/FileRevealer.h"
#include "pane/preview/FolderPreviewEvaluator.h"
#include "pane/preview/FolderPreviewFileDelegate.h"
#include "pane/preview/FolderPreviewModel.h"
#include "pane/preview/FolderPreviewSortProxy.h"

#include "model/files/FileData.h"
#include "model/filesui/HelpBook.h"
#include "model/rules/RuleMatchRecord.h"

#include <QAction>
#include <QClipboard>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using Dialog = ComVantorel_FerloFolderPreviewDialog;
using Model = ComVantorel_FerloFolderPreviewModel;
using Evaluator = ComVantorel_FerloFolderPreviewEvaluator;
using Source = ComVantorel_FerloFolderPreviewSource;

// The evaluator's initializer reads source_, so source_ has to be declared before evaluator_ in
// the class. The model gets a callback through which it asks for a folder's children, so they are
// listed on demand.
Dialog::ComVantorel_FerloFolderPreviewDialog(std::unique_ptr<Source> source, QString importerPath, QWidget* parent)
    : QDialog(parent), source_(std::move(source)),
      evaluator_(std::make_unique<Evaluator>(source_->rules(), source_->watchedDirectory())),
      model_(new Model([this](const Model::Entry& entry) { listChildren(entry.path); }, this)),
      proxy_(new ComVantorel_FerloFolderPreviewSortProxy(this)),
      previewWindow_(new ComVantorel_FerloFilePreviewWindow(importerPath, this))
{
    setObjectName(QStringLiteral("FerloRulePreview"));
    const auto& folder = source_->folder();
    setWindowTitle(folder ? tr("Rule Status of \"%1\"").arg(folder->displayName()) : tr("Rule Status"));
    proxy_->setSourceModel(model_);
    buildWindow();
    // This needs outline_ and its selection model, which exists only once buildWindow() has given
    // the view its model.
    connectOutline();
    outline_->sortByColumn(Model::fileColumn, Qt::AscendingOrder);
    statusBar_->setVisible(folder && folder->isSmartFolder());
    // With one thread the listings run one after another, in the order they were asked for.
    listingPool_.setMaxThreadCount(1);
    listTopLevel();
}

Dialog::~ComVantorel_FerloFolderPreviewDialog()
{
    // The listing thread uses the source; running batches must find no model.
    listingPool_.clear();
    // clear() drops listings not yet begun and this waits for the one running. A result already
    // posted to the dialog is discarded with it.
    listingPool_.waitForDone();
    evaluator_.reset();
}

void Dialog::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* icon = new QLabel();
    const auto& folder = source_->folder();
    icon->setPixmap(QFileIconProvider().icon(QFileInfo(source_->watchedDirectory())).pixmap(32, 32));
    auto* name = new QLabel(folder ? folder->displayName() : QString());
    name->setObjectName(QStringLiteral("folderName"));
    header->addWidget(icon);
    header->addWidget(name, 1);
    progress_ = new QLabel();
    progress_->setObjectName(QStringLiteral("progress"));
    header->addWidget(progress_);
    layout->addLayout(header);
    outline_ = new QTreeView();
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->setAccessibleName(tr("Files and the rules they match"));
    outline_->setModel(proxy_);
    outline_->setSortingEnabled(true);
    // The view takes one row's height for all, which keeps long lists quick; a delegate giving
    // rows different heights would break the layout.
    outline_->setUniformRowHeights(true);
    outline_->setAlternatingRowColors(true);
    outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline_->header()->setStretchLastSection(true);
    outline_->setColumnWidth(Model::fileColumn, 260);
    outline_->setColumnWidth(Model::rulesColumn, 200);
    // The filter sees Space before the tree does, which would otherwise handle the key itself.
    outline_->installEventFilter(this);
    // A view does not own its delegates, so the outline is made the parent to delete this one.
    outline_->setItemDelegateForColumn(Model::fileColumn, new ComVantorel_FerloFolderPreviewFileDelegate(outline_));
    layout->addWidget(outline_, 1);
    pathLabel_ = new QLabel();
    pathLabel_->setObjectName(QStringLiteral("path"));
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pathLabel_);
    statusBar_ = new QLabel();
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar_);

    // A row of its own rather than a button box, which would reorder the
    // buttons for the platform and leave the focus chain behind.
    auto* buttons = new QHBoxLayout();
    auto* help = new QPushButton(tr("Help"));
    help->setObjectName(QStringLiteral("help"));
    auto* reveal = new QPushButton(tr("Reveal in File Manager"));
    reveal->setObjectName(QStringLiteral("reveal"));
    auto* info = new QPushButton(tr("File Info"));
    info->setObjectName(QStringLiteral("fileInfo"));
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton* button : {help, reveal, info, close}) {
        button->setAccessibleName(button->text());
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the
        // outline could then press one of them.
        button->setAutoDefault(false);
    }
    buttons->addWidget(help);
    buttons->addWidget(reveal);
    buttons->addWidget(info);
    buttons->addStretch();
    buttons->addWidget(close);
    connect(help, &QPushButton::clicked, this, [] { openHelpAnchor(helpAnchor); });
    connect(reveal, &QPushButton::clicked, this, &Dialog::revealSelected);
    connect(info, &QPushButton::clicked, this, &Dialog::requestFileInfo);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    resize(760, 520);

    // Each action serves as both a shortcut and a context menu entry. Its keys work only while the
    // outline or a child of it has the focus, so Copy pressed in the path label is not taken by
    // Copy Error.
    auto addAction = [this](const QString& text, QKeySequence keys, void (Dialog::*slot)()) {
        auto* action = new QAction(text, outline_);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        outline_->addAction(action);
        return action;
    };
    // No shortcut is set here, as Space comes in through eventFilter().
    addAction(tr("Preview"), {}, &Dialog::togglePreview);
    addAction(tr("Reveal in File Manager"), QKeySequence(Qt::CTRL | Qt::Key_R), &Dialog::revealSelected);
    copyErrorAction_ = addAction(tr("Copy Error"), QKeySequence::Copy, &Dialog::copySelectedError);
    copyErrorAction_->setObjectName(QStringLiteral("copyError"));
    addAction(tr("File Info"), QKeySequence(Qt::CTRL | Qt::Key_I), &Dialog::requestFileInfo);
    const QString sortTitles[] = {tr("Sort by File"), tr("Sort by Rules"), tr("Sort by Status")};
    // Columns 0, 1 and 2 get Ctrl+1, Ctrl+2 and Ctrl+3. The loop runs to columnTotal, so a new
    // column needs a title in sortTitles too.
    for (int column = 0; column < Model::columnTotal; ++column) {
        auto* sort = new QAction(sortTitles[column], outline_);
        sort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + column)));
        sort->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(sort, &QAction::triggered, this, [this, column] { sortByColumn(column); });
        outline_->addAction(sort);
    }
    outline_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Slash), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &Dialog::toggleStatusBar);
    connect(previewWindow_, &ComVantorel_FerloFilePreviewWindow::toggleRequested, this, &Dialog::togglePreview);
}

void Dialog::sortByColumn(int column)
{
    const QHeaderView* header = outline_->header();
    // Asking for the column already sorted upwards turns it downwards, and asking once more turns
    // it back. Another column starts upwards.
    const bool again = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    outline_->sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Dialog::connectOutline()
{
    connect(evaluator_.get(), &Evaluator::resultsReady, this, [this](const auto& results) {
        // The results go in first, because both updates below read the model.
        model_->applyResults(results);
        updateCopyErrorAction();
        updateProgress();
    });
    // Scrolling brings other rows into view, and those are then asked for ahead of their turn.
    connect(outline_->verticalScrollBar(), &QScrollBar::valueChanged, this, &Dialog::evaluateVisibleRows);
    connect(outline_->selectionModel(), &QItemSelectionModel::currentChanged, this, &Dialog::selectionMoved);
    connect(outline_, &QTreeView::doubleClicked, this, &Dialog::requestFileInfo);
}

// Runs list on the pool thread and done on the dialog's thread. The pending count is raised before
// the task is queued and lowered in the posted call, both on the dialog's thread, so it needs no
// lock.
void Dialog::runListing(std::function<Entries()> list, std::function<void(Entries, Jobs)> done)
{
    ++pendingListings_;
    listingPool_.start([this, list = std::move(list), done = std::move(done)] {
        Entries entries = list();
        // The jobs are built from the entries before these are moved into the posted call, and
        // here rather than on the dialog's thread.
        Jobs jobs = Source::jobs(entries);
        QMetaObject::invokeMethod(this, [this, entries = std::move(entries), jobs = std::move(jobs), done]() mutable {
            --pendingListings_;
            // done runs after the count is lowered, so it can raise it again, and before
            // updateProgress(), which then counts the new rows.
            done(std::move(entries), std::move(jobs));
            updateProgress();
        }, Qt::QueuedConnection);
    });
    updateProgress();
}

void Dialog::listTopLevel()
{
    runListing([this] { return source_->topLevelEntries(); }, [this](Entries entries, Jobs jobs) {
        // runListing() has just lowered the count. Raising it again keeps it above zero while the
        // parts go in, so the evaluation is not reported as finished between two of them;
        // addTopLevelPart() lowers it after the last.
        ++pendingListings_;
        addTopLevelPart(std::make_shared<Entries>(std::move(entries)), std::make_shared<Jobs>(std::move(jobs)), 0);
    });
}

// Adds the entries from `from` on, at most rowsPerPart of them, and queues itself for the rest. If
// rowsPerPart were 500, 1200 entries would go in as 0 to 499, 500 to 999 and 1000 to 1199. The
// same range is cut from both lists, so jobs must match entries in length and order. An empty
// listing passes through once and only ends the count.
void Dialog::addTopLevelPart(std::shared_ptr<Entries> entries, std::shared_ptr<Jobs> jobs, std::size_t from)
{
    const std::size_t to = std::min(entries->size(), from + rowsPerPart);
    model_->appendTopLevelEntries(Entries(std::make_move_iterator(entries->begin() + qsizetype(from)),
                                          std::make_move_iterator(entries->begin() + qsizetype(to))));
    evaluator_->evaluateOwned(Jobs(std::make_move_iterator(jobs->begin() + qsizetype(from)),
                                   std::make_move_iterator(jobs->begin() + qsizetype(to))));
    // Only the first part sets the current row, so later parts leave alone a selection the user
    // has made meanwhile. Row 0 is taken from the proxy, as it is the first in sorted order.
    if (from == 0 && proxy_->rowCount() > 0) {
        outline_->setCurrentIndex(proxy_->index(0, 0));
        // What is in view is asked again, in front of everything else.
        evaluateVisibleRows();
    }
    if (to < entries->size()) {
        // A timer of 0 ms lets the event loop handle input and painting between parts. The shared
        // pointers keep both lists alive until then.
        QTimer::singleShot(0, this, [this, entries, jobs, to] { addTopLevelPart(entries, jobs, to); });
        return;
    }
    --pendingListings_;
    updateProgress();
}

void Dialog::listChildren(const QString& parentPath)
{
    runListing([this, parentPath] { return source_->childEntries(parentPath); },
               [this, parentPath](Entries entries, Jobs jobs) {
                   // The rows go in before their jobs are handed over, so that the results have
                   // rows to land in.
                   model_->insertChildren(parentPath, std::move(entries));
                   evaluator_->evaluateOwned(std::move(jobs));
               });
}

void Dialog::evaluateVisibleRows()
{
    QModelIndexList visible;
    const QModelIndex first = outline_->indexAt(QPoint(0, 0));
    // The walk starts at the row in the viewport's top left corner, or at the first row if none is
    // there. indexBelow() follows the rows as shown, so children of expanded folders are included.
    for (QModelIndex index = first.isValid() ? first : proxy_->index(0, 0); index.isValid();
         index = outline_->indexBelow(index)) {
        // Rows further down are out of view, so the cost depends on the window's height and not on
        // the folder's size.
        if (outline_->visualRect(index).top() > outline_->viewport()->height())
            break;
        visible.append(proxy_->mapToSource(index));
    }
    const auto entries = model_->unevaluatedEntries(visible);
    if (!entries.empty())
        evaluator_->evaluate(Source::jobs(entries));
}

void Dialog::updateProgress()
{
    const int done = model_->evaluatedCount();
    const int total = model_->rowCountTotal();
    if (isListing())
        progress_->setText(tr("Listing files…"));
    else
        progress_->setText(done < total ? tr("Evaluating %1 of %2 files…").arg(done).arg(total) : QString());
    const auto& folder = source_->folder();
    // %n is filled with the total and picks the plural form, while %1 is left for the evaluated
    // count: with 12 of 40 rows done, they become 40 and 12.
    const QString summary = tr("%n file(s) listed, %1 evaluated", nullptr, total).arg(done);
    statusBar_->setText(folder && folder->isSmartFolder() ? tr("Results of the saved search: %1").arg(summary) : summary);
    // This can be emitted more than once, since each call that finds nothing pending and every row
    // evaluated does so. An empty folder also qualifies, as 0 >= 0.
    if (!isListing() && done >= total)
        emit evaluationFinished();
}

QModelIndex Dialog::selectedSourceIndex() const
{
    const QModelIndex current = outline_->currentIndex();
    // The row's data is read from column 0, whichever cell is current. Without a current row the
    // index is invalid and its data empty, which selectedPath() turns into an empty path.
    return current.isValid() ? proxy_->mapToSource(current.siblingAtColumn(0)) : QModelIndex();
}

QString Dialog::selectedPath() const
{
    return selectedSourceIndex().data(Model::pathRole).toString();
}

void Dialog::selectionMoved()
{
    const QString path = selectedPath();
    pathLabel_->setText(path);
    updateCopyErrorAction();
    // An open preview follows the selection; a closed one loads nothing.
    if (previewWindow_->isVisible() && !path.isEmpty())
        previewWindow_->showFile(path);
}

// Called both when the selection moves and when results arrive, since either can change whether
// the current row has an error.
void Dialog::updateCopyErrorAction()
{
    // The context menu offers the error only where there is one.
    copyErrorAction_->setVisible(!selectedSourceIndex().data(Model::errorRole).toString().isEmpty());
}

void Dialog::revealSelected()
{
    if (const QString path = selectedPath(); !path.isEmpty())
        ComVantorel_FerloFileRevealer::reveal(path, fileManagerBus_);
}

void Dialog::copySelectedError()
{
    const QString error = selectedSourceIndex().data(Model::errorRole).toString();
    if (!error.isEmpty())
        QGuiApplication::clipboard()->setText(error);
}

void Dialog::togglePreview()
{
    if (previewWindow_->isVisible()) {
        previewWindow_->hide();
        outline_->activateWindow();
        return;
    }
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    // The file is set before the window is shown, so it does not open with the previous one still
    // in it.
    previewWindow_->showFile(path);
    previewWindow_->show();
}

void Dialog::toggleStatusBar()
{
    statusBar_->setVisible(!statusBar_->isVisible());
}

// Opens the info panel only for a row whose result holds records, but emits fileInfoRequested()
// for any valid row. The rule named is the first one matched, else the source's first rule, else
// none: with no match and the rules A and B, it is A.
void Dialog::requestFileInfo()
{
    const QModelIndex index = selectedSourceIndex();
    if (!index.isValid())
        return;
    const QString path = index.data(Model::pathRole).toString();
    QString ruleName;
    const auto result = model_->resultAt(index);
    if (result)
        ruleName = result->matchedRules.value(0);
    if (ruleName.isEmpty() && !source_->rules().empty())
        ruleName = source_->rules().front()->name();
    if (result && !result->records.empty()) {
        // The controller is made on first use and then kept for later requests.
        if (!fileInfo_)
            fileInfo_ = new ComVantorel_FerloFileInfoController(this);
        const QList<ComVantorel_FerloFileInfoController::RecordPtr> records(result->records.begin(),
                                                                            result->records.end());
        // The file data the rules saw, with the worker's record of the file:
        // a fresh one would know neither when it last matched nor the date
        // the worker fixed as its date added.
        const auto& evaluated = records.front()->matchedFile();
        fileInfo_->showFileInfo(evaluated ? evaluated : ComVantorel_FerloFileData::fileDataWithPath(path), records,
                                outline_);
    }
    emit fileInfoRequested(path, ruleName);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == outline_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Returning true ends the key press here. Space with a modifier goes on to the tree as
            // usual.
            togglePreview();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
