/*
 * Watches the settings file and its folder with one QFileSystemWatcher, whose two signals both run
 * the pane's reload.
 */
#include "pane/shell/PrefSettingsWatch.h"

#include "pane/shell/Pref.h"
#include "platform/core/PreferenceDomain.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

void ComVantorel_FerloPrefSettingsWatch::start()
{
    if (watcher_)
        return;
    watcher_ = new QFileSystemWatcher(this);
    const QString folder = QFileInfo(pref_.domain().filePath()).absolutePath();
    // A path that does not exist cannot be watched, so the folder is made first.
    QDir().mkpath(folder);
    watcher_->addPath(folder);
    renew();
    connect(watcher_, &QFileSystemWatcher::directoryChanged, &pref_, &ComVantorel_FerloPref::reloadSharedSettings);
    connect(watcher_, &QFileSystemWatcher::fileChanged, &pref_, &ComVantorel_FerloPref::reloadSharedSettings);
}

void ComVantorel_FerloPrefSettingsWatch::renew()
{
    const QString path = pref_.domain().filePath();
    // Does nothing before start(), or while the file is missing or already watched.
    if (watcher_ && !watcher_->files().contains(path) && QFileInfo::exists(path))
        watcher_->addPath(path);
}
