// Rules files opened with the pane: from the host, from the helper's
// announcement, or dropped on the window.
#include "pane/shell/Pref.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/rules/RulesFile.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/FolderPickerController.h"
#include "pemmet/Logging.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace {

bool isRulesFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(ComVantorel_FerloRulesFile::fileExtension, Qt::CaseInsensitive) == 0;
}

// The folder a rules file named after it goes to: the one folder of that
// display name; none when no folder or several bear it.
QString identifierOfFolderNamed(const QList<ComVantorel_FerloFolder::Ptr>& folders, const QString& name)
{
    QString identifier;
    for (const ComVantorel_FerloFolder::Ptr& folder : folders) {
        if (folder->displayName() != name)
            continue;
        if (!identifier.isEmpty())
            return QString();
        identifier = folder->identifier();
    }
    return identifier;
}

} // namespace

ComVantorel_FerloFileDropView* ComVantorel_FerloPref::fileDropView() const
{
    return fileDropView_;
}

bool ComVantorel_FerloPref::openFile(const QString& path)
{
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Received file: %1").arg(path));
    if (!isRulesFile(path)) {
        PemmetLog(QStringLiteral("Unknown file type: %1").arg(path));
        return false;
    }
    QWidget* view = mainView();
    selectTabWithIdentifier(foldersTabIdentifier);
    if (!folderPickerController_) {
        folderPickerController_ = std::make_unique<ComVantorel_FerloFolderPickerController>();
        folderPickerController_->setDoneButtonText(tr("Import"));
    }
    const QFileInfo file(path);
    folderPickerController_->setMessage(
        tr("Choose the folder that receives the rules of \u201c%1\u201d:").arg(file.fileName()));
    folderPickerController_->runForWindow(
        view, folderList().folders(), identifierOfFolderNamed(folderList().folders(), file.completeBaseName()),
        [this, path](ComVantorel_FerloFolderPickerController&, const FolderPtr& folder) {
            // The list may have changed while the sheet was up: only a folder
            // still listed receives the rules.
            if (folderList().selectFolderWithIdentifier(folder->identifier()) && rulesFileImporter_)
                rulesFileImporter_(path, folder);
        });
    return true;
}

void ComVantorel_FerloPref::receivedFile(const QString& object, const QVariantMap& userInfo)
{
    using Announcements = ComVantorel_FerloHelper::Announcements;
    if (object != Announcements::object)
        return;
    // Anyone on the bus may announce a file: only an absolute path of sane
    // length is taken, and the user still chooses in the picker.
    const QString path = userInfo.value(Announcements::fileKey).toString();
    if (!Announcements::isOpenablePath(path)) {
        PemmetLog(QStringLiteral("Ignored an opened file without a usable path."));
        return;
    }
    performWhenSelected([this, path] { openFile(path); });
}

void ComVantorel_FerloPref::observeOpenedFiles()
{
    using Announcements = ComVantorel_FerloHelper::Announcements;
    platform::DBusNotificationRelay::listen(ComVantorel_FerloCommon::busConnection(),
                                            ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                            Announcements::openFileNotification, this,
                                            &ComVantorel_FerloPref::receivedFile);
}

void ComVantorel_FerloPref::installFileDropView()
{
    if (fileDropView_)
        return;
    fileDropView_ = new ComVantorel_FerloFileDropView();
    fileDropView_->setObjectName(QStringLiteral("FerloFileDropView"));
    fileDropView_->setDragBoxInsets(QMarginsF(5, 3, 5, 5));
    fileDropView_->setAcceptBlock(isRulesFile);
    fileDropView_->setCompletionBlock([this](const QString& path) { openFile(path); });
    fileDropView_->overlay(mainView());
}
