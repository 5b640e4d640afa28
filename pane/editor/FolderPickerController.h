#pragma once

#include "model/files/Folder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

// A sheet that asks the user to choose one folder of the folder list, with
// one folder preselected: the list shows the folders' display names, the
// done button (or a double click on a row) ends the sheet with code 1 and
// calls the handler with the folder of the selected row. Cancel, Escape, or
// done without a selected row call nothing. The folder list is held only
// while the sheet runs.
//
// The sheet is window modal on its parent window. A run asked for while
// another one's sheet is up starts when that sheet has ended, so that no
// request is lost.
class ComVantorel_FerloFolderPickerController : public QObject {
    Q_OBJECT

public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using CompletionHandler = std::function<void(ComVantorel_FerloFolderPickerController& picker, const FolderPtr& folder)>;

    // The return code of the done button.
    static constexpr int doneReturnCode = 1;

    explicit ComVantorel_FerloFolderPickerController(QObject* parent = nullptr);
    ~ComVantorel_FerloFolderPickerController() override;

    // The sheet, made on first use (object name "FolderPicker").
    QDialog* window();
    QString message();
    void setMessage(const QString& message);
    QString doneButtonText();
    void setDoneButtonText(const QString& text);

    // Shows the sheet on `parent`'s window with `folders`; the folder whose
    // identifier is `initialFolderIdentifier` is selected and scrolled to
    // (display names are not unique: two folders may both be "Desk").
    // `handler` runs after the sheet has closed; it may run the picker again
    // but must not delete it.
    void runForWindow(QWidget* parent, const QList<FolderPtr>& folders, const QString& initialFolderIdentifier,
                      CompletionHandler handler);

    // The folders of the running sheet; empty when none runs.
    const QList<FolderPtr>& folderList() const { return folderList_; }
    bool isRunning() const { return running_; }
    // The controls of the sheet (made with it).
    QListView* folderTable();
    QPushButton* doneButton();
    // The row selected now, -1 for none.
    int selectedRow() const;

private:
    struct Request {
        QPointer<QWidget> parent;
        QList<FolderPtr> folders;
        QString initialFolderIdentifier;
        CompletionHandler handler;
    };

    void start(Request request);
    void sheetDidEnd(int returnCode);
    void setFolderList(const QList<FolderPtr>& folders);

    QPointer<QDialog> window_;
    QLabel* messageField_ = nullptr;
    QListView* folderTable_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QList<FolderPtr> folderList_;
    CompletionHandler handler_;
    bool running_ = false;
    QList<Request> pending_;
};
