/*
 * Brings three sources of rules files to one openFile(): a direct call, the bus announcement
 * handled by receivedFile(), and the drop view's completion block. openFile() checks the
 * extension, shows the folders tab and runs the picker; the import happens later, in the picker's
 * callback, and only if an importer has been set by then. The picker and the drop view are made on
 * first use and kept.
 */
#include "pane/shell/PrefOpenedFiles.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/rules/RulesFile.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/shell/Pref.h"
#include "pemmet/Logging.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace {

using Announcements = ComVantorel_FerloHelper::Announcements;

bool isRulesFile(const QString& path)
{
    // suffix() is the text after the last dot, so "Photos.2024.ferlorules" passes.
    return QFileInfo(path).suffix().compare(ComVantorel_FerloRulesFile::fileExtension, Qt::CaseInsensitive) == 0;
}

// The folder a rules file named after it goes to: the one folder of that
// display name; none when no folder or several bear it.
QString identifierOfFolderNamed(const QList<ComVantorel_FerloFolder::Ptr>& folders, const QString& name)
{
    // Empty also means "no match yet"; a second match returns empty, so that no folder is
    // preselected by chance of order.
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

ComVantorel_FerloPrefOpenedFiles::ComVantorel_FerloPrefOpenedFiles(ComVantorel_FerloPref& pref) : pref_(pref)
{
    // The listener is registered for this object, with the announcement delivered to
    // receivedFile().
    platform::DBusNotificationRelay::listen(ComVantorel_FerloCommon::busConnection(),
                                            ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                            Announcements::openFileNotification, this,
                                            &ComVantorel_FerloPrefOpenedFiles::receivedFile);
}

// Defined here, where the picker's type is complete, as the unique_ptr needs to delete it.
ComVantorel_FerloPrefOpenedFiles::~ComVantorel_FerloPrefOpenedFiles() = default;

bool ComVantorel_FerloPrefOpenedFiles::openFile(const QString& path)
{
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Received file: %1").arg(path));
    if (!isRulesFile(path)) {
        PemmetLog(QStringLiteral("Unknown file type: %1").arg(path));
        return false;
    }
    QWidget* view = pref_.mainView();
    pref_.selectTabWithIdentifier(ComVantorel_FerloPref::foldersTabIdentifier);
    // The button text is set once; the message names the file and is set anew each time.
    if (!picker_) {
        picker_ = std::make_unique<ComVantorel_FerloFolderPickerController>();
        picker_->setDoneButtonText(tr("Import"));
    }
    const QFileInfo file(path);
    picker_->setMessage(tr("Choose the folder that receives the rules of \u201c%1\u201d:").arg(file.fileName()));
    const QList<FolderPtr> folders = pref_.folderList().folders();
    // completeBaseName() drops only the last suffix: "Photos.2024.ferlorules" preselects a folder
    // displayed as "Photos.2024". The callback keeps its own copy of the path because it runs
    // after the choice. It selects the folder before it looks for an importer, so the selection
    // changes even when none is set.
    picker_->runForWindow(view, folders, identifierOfFolderNamed(folders, file.completeBaseName()),
                          [this, path](ComVantorel_FerloFolderPickerController&, const FolderPtr& folder) {
                              // The list may have changed while the sheet was up: only a folder
                              // still listed receives the rules.
                              if (pref_.folderList().selectFolderWithIdentifier(folder->identifier()) && importer_)
                                  importer_(path, folder);
                          });
    // True means the picker was started, not that rules were imported.
    return true;
}

void ComVantorel_FerloPrefOpenedFiles::receivedFile(const QString& object, const QVariantMap& userInfo)
{
    if (object != Announcements::object)
        return;
    // Anyone on the bus may announce a file: only an absolute path of sane
    // length is taken, and the user still chooses in the picker.
    const QString path = userInfo.value(Announcements::fileKey).toString();
    if (!Announcements::isOpenablePath(path)) {
        PemmetLog(QStringLiteral("Ignored an opened file without a usable path."));
        return;
    }
    // The path is captured by value, since the call may run after this slot has returned.
    pref_.performWhenSelected([this, path] { openFile(path); });
}

void ComVantorel_FerloPrefOpenedFiles::installFileDropView()
{
    // The QPointer reads null if the view was deleted, so a later call makes a new one.
    if (dropView_)
        return;
    dropView_ = new ComVantorel_FerloFileDropView();
    dropView_->setObjectName(QStringLiteral("FerloFileDropView"));
    dropView_->setDragBoxInsets(QMarginsF(5, 3, 5, 5));
    // The same test as in openFile(), so a drop is accepted by the rule that opens it.
    dropView_->setAcceptBlock(isRulesFile);
    dropView_->setCompletionBlock([this](const QString& path) { openFile(path); });
    dropView_->overlay(pref_.mainView());
}

ComVantorel_FerloFileDropView* ComVantorel_FerloPrefOpenedFiles::fileDropView() const
{
    return dropView_;
}
