#pragma once

#include "model/files/Folder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class ComVantorel_FerloFileDropView;
class ComVantorel_FerloFolderPickerController;
class ComVantorel_FerloPref;

// Rules files opened with the pane: from the host, from the helper's
// announcement on the bus, or dropped on the window. A "ferlorules" file
// (extension in any case) shows the "Folders" tab and the folder picker,
// preselecting the folder named like the file; the chosen folder becomes
// current and receives the file's rules through the importer the folder
// list sets. The pane owns one and answers openFile(), receivedFile() and
// their accessors with it.
//
// Main thread only.
class ComVantorel_FerloPrefOpenedFiles final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefOpenedFiles)

public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using RulesFileImporter = std::function<bool(const QString& path, const FolderPtr& folder)>;

    // Starts listening for the helper's "openFileNotification".
    explicit ComVantorel_FerloPrefOpenedFiles(ComVantorel_FerloPref& pref);
    ~ComVantorel_FerloPrefOpenedFiles() override;

    void setRulesFileImporter(RulesFileImporter importer) { importer_ = std::move(importer); }
    // False (and logged) for any file other than a rules file.
    bool openFile(const QString& path);
    // The drop view over the main view, made once.
    void installFileDropView();
    ComVantorel_FerloFolderPickerController* folderPicker() const { return picker_.get(); }
    ComVantorel_FerloFileDropView* fileDropView() const;

public slots:
    // The helper's announcement (object "com.vantorel.FerloHelper", the
    // path under "file"): openFile once the pane is shown.
    void receivedFile(const QString& object, const QVariantMap& userInfo);

private:
    ComVantorel_FerloPref& pref_;
    RulesFileImporter importer_;
    QPointer<ComVantorel_FerloFileDropView> dropView_;
    std::unique_ptr<ComVantorel_FerloFolderPickerController> picker_;
};
