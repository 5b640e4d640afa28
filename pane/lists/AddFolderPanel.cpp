/*
 * Turns Qt's own file dialog into a chooser for one folder or one saved search. The constructor
 * sets up the list, the starting place and the side bar. Qt's directory mode handles folders by
 * itself, so enableChoosing() and accept() add what a saved search needs, both asking
 * ComVantorel_FerloDroppedFiles whether an item can be watched.
 */
#include "pane/lists/AddFolderPanel.h"

#include "model/files/Folder.h"
#include "pane/common/pickers/OpenPanelFilter.h"
#include "pane/lists/DroppedFiles.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

ComVantorel_FerloAddFolderPanel::ComVantorel_FerloAddFolderPanel(QWidget* parent, const QString& title,
                                                                 const QString& startDirectory,
                                                                 const QList<QUrl>& places)
    : QFileDialog(parent, title)
{
    // Create the panel with new and do not touch it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Our own list, so that saved searches show beside the folders.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontResolveSymlinks);
    setFileMode(QFileDialog::Directory);
    // Saved searches are files, so files must stay in the list.
    setOption(QFileDialog::ShowDirsOnly, false);
    setProxyModel(new ComVantorel_FerloOpenPanelFilter(false, {ComVantorel_FerloFolder::savedSearchExtension}, this));
    setDirectory(startingDirectory(startDirectory));
    // setSidebarUrls() replaces the list, so the present entries are read first and kept.
    QList<QUrl> sidebar = sidebarUrls();
    sidebar.append(places);
    setSidebarUrls(sidebar);
    connect(this, &QFileDialog::currentChanged, this, &ComVantorel_FerloAddFolderPanel::enableChoosing);
}

QString ComVantorel_FerloAddFolderPanel::startingDirectory(const QString& path)
{
    // Never the process's working directory, which means nothing to the user.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QDir::homePath();
    QDir directory(QDir::cleanPath(path));
    // With only /data present, /data/a/b climbs to /data/a, then /data, and stops there. If /gone
    // is missing, /gone/x climbs to the root, which gives home.
    while (!directory.isRoot() && !QFileInfo(directory.path()).isDir())
        directory.setPath(QFileInfo(directory.path()).path());
    return directory.isRoot() ? QDir::homePath() : directory.path();
}

void ComVantorel_FerloAddFolderPanel::enableChoosing(const QString& path)
{
    // Folders are left to the dialog; this slot enables the button but never disables it.
    if (!QFileInfo(path).isFile() || !ComVantorel_FerloDroppedFiles::isWatchablePath(path))
        return;
    if (auto* buttons = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setEnabled(true);
}

void ComVantorel_FerloAddFolderPanel::accept()
{
    const QStringList chosen = selectedFiles();
    const QString path = chosen.value(0);
    // No choice, several, or a path that does not exist: the base class deals with it.
    if (chosen.size() != 1 || !QFileInfo(path).exists())
        return QFileDialog::accept();
    if (!ComVantorel_FerloDroppedFiles::isWatchablePath(path))
        return; // an application bundle: the user picks again
    if (QFileInfo(path).isDir())
        return QFileDialog::accept();
    // QFileDialog::accept() does not take a file in directory mode, so the signals are sent here
    // and QDialog::accept() closes the panel.
    emit filesSelected(chosen);
    emit fileSelected(path);
    QDialog::accept();
}
