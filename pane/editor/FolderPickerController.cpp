/*
 * Runs one reusable dialog for folder requests, one at a time. runForWindow starts a request or
 * queues it; start fills the list, preselects a row and opens the dialog without blocking;
 * sheetDidEnd reads the choice, calls the handler and starts the next request. The dialog is built
 * by window() on first use, and the accessors of its controls call window() first for that reason.
 */
#include "pane/editor/FolderPickerController.h"

#include "model/filesui/ImageReference.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

ComVantorel_FerloFolderPickerController::ComVantorel_FerloFolderPickerController(QObject* parent) : QObject(parent) {}

ComVantorel_FerloFolderPickerController::~ComVantorel_FerloFolderPickerController()
{
    // The dialog may already have gone with the window it was a child of; the QPointer is then
    // null and delete does nothing.
    delete window_;
}

QDialog* ComVantorel_FerloFolderPickerController::window()
{
    if (window_)
        return window_;
    window_ = new QDialog();
    window_->setObjectName(QStringLiteral("FolderPicker"));
    window_->setWindowTitle(tr("Choose a Folder"));
    messageField_ = new QLabel(tr("Choose the folder that receives the rules:"), window_);
    messageField_->setWordWrap(true);
    // Plain text shows a message with angle brackets as written instead of reading it as markup.
    messageField_->setTextFormat(Qt::PlainText);
    model_ = new QStandardItemModel(this);
    folderTable_ = new QListView(window_);
    folderTable_->setObjectName(QStringLiteral("FolderPickerTable"));
    folderTable_->setAccessibleName(tr("Folders"));
    folderTable_->setModel(model_);
    folderTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    folderTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    folderTable_->setUniformItemSizes(true);
    messageField_->setBuddy(folderTable_);

    auto* buttons = new QDialogButtonBox(window_);
    doneButton_ = buttons->addButton(tr("Choose"), QDialogButtonBox::AcceptRole);
    doneButton_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, window_, [this] { window_->done(doneReturnCode); });
    connect(buttons, &QDialogButtonBox::rejected, window_, &QDialog::reject);
    // A double click presses the button, so both ways end in the same return code and the same
    // slot.
    connect(folderTable_, &QListView::doubleClicked, doneButton_, &QPushButton::click);
    connect(window_, &QDialog::finished, this, &ComVantorel_FerloFolderPickerController::sheetDidEnd);

    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(messageField_);
    layout->addWidget(folderTable_);
    layout->addWidget(buttons);
    window_->resize(360, 320);
    return window_;
}

QListView* ComVantorel_FerloFolderPickerController::folderTable()
{
    window();
    return folderTable_;
}

QPushButton* ComVantorel_FerloFolderPickerController::doneButton()
{
    window();
    return doneButton_;
}

QString ComVantorel_FerloFolderPickerController::message()
{
    window();
    return messageField_->text();
}

void ComVantorel_FerloFolderPickerController::setMessage(const QString& message)
{
    window();
    messageField_->setText(message);
}

QString ComVantorel_FerloFolderPickerController::doneButtonText()
{
    window();
    return doneButton_->text();
}

void ComVantorel_FerloFolderPickerController::setDoneButtonText(const QString& text)
{
    window();
    doneButton_->setText(text);
}

int ComVantorel_FerloFolderPickerController::selectedRow() const
{
    if (!folderTable_)
        return -1;
    const QModelIndexList rows = folderTable_->selectionModel()->selectedRows();
    // Callers get -1 unless exactly one row is selected, and also before the sheet is made.
    return rows.size() == 1 ? rows.first().row() : -1;
}

void ComVantorel_FerloFolderPickerController::setFolderList(const QList<FolderPtr>& folders)
{
    // Row n of the model stands for folderList_[n]; start and sheetDidEnd rely on that, so both
    // are replaced together. The model must exist, which start ensures by calling window() first.
    folderList_ = folders;
    model_->clear();
    for (const FolderPtr& folder : folders) {
        QIcon icon = ferloIconForImageReference(folder->icon());
        if (icon.isNull())
            icon = folderTable_->style()->standardIcon(QStyle::SP_DirIcon);
        auto* item = new QStandardItem(icon, folder->displayName());
        item->setToolTip(folder->path());
        model_->appendRow(item);
    }
}

void ComVantorel_FerloFolderPickerController::runForWindow(QWidget* parent, const QList<FolderPtr>& folders,
                                                           const QString& initialFolderIdentifier,
                                                           CompletionHandler handler)
{
    Request request{parent, folders, initialFolderIdentifier, std::move(handler)};
    // The request keeps its own folders and handler, so waiting in the queue changes nothing the
    // running sheet uses.
    if (running_)
        pending_.append(std::move(request));
    else
        start(std::move(request));
}

void ComVantorel_FerloFolderPickerController::start(Request request)
{
    QDialog* sheet = window();
    setFolderList(request.folders);
    handler_ = std::move(request.handler);
    // The dialog is reused, so no selection of the former run may remain.
    folderTable_->clearSelection();
    folderTable_->setCurrentIndex(QModelIndex());
    for (int row = 0; row < int(folderList_.size()); ++row) {
        // An empty identifier selects nothing. With folders a, b, c and identifier b, row 1 is
        // selected and the search ends.
        if (!request.initialFolderIdentifier.isEmpty()
            && folderList_[row]->identifier() == request.initialFolderIdentifier) {
            const QModelIndex index = model_->index(row, 0);
            folderTable_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            folderTable_->scrollTo(index);
            break;
        }
    }
    // The parent may have been destroyed while the request waited; the sheet then runs without
    // one, modal to the application.
    QWidget* parentWindow = request.parent ? request.parent->window() : nullptr;
    // The flags are passed along because setParent without them would turn the dialog into a plain
    // child widget inside the parent.
    sheet->setParent(parentWindow, sheet->windowFlags());
    sheet->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    folderTable_->setFocus();
    running_ = true;
    sheet->open();
}

void ComVantorel_FerloFolderPickerController::sheetDidEnd(int returnCode)
{
    // Read before the list is emptied below, which takes the selection with it.
    const int row = selectedRow();
    const FolderPtr chosen = returnCode == doneReturnCode && row >= 0 && row < int(folderList_.size())
                                 ? folderList_[row] : nullptr;
    // The handler is moved out and running_ cleared before the call, because the handler may run
    // the picker again, and start would then store a new handler.
    const CompletionHandler handler = std::exchange(handler_, {});
    setFolderList({});
    running_ = false;
    if (chosen && handler)
        handler(*this, chosen);
    // Checked again after the handler: if it asked for a new run, that one is already up, and the
    // queued requests wait until it ends.
    if (!running_ && !pending_.isEmpty())
        start(pending_.takeFirst());
}
