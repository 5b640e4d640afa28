#pragma once

#include <QObject>

class ComVantorel_FerloPref;
class QFileSystemWatcher;

// Follows the shared settings file, which the helper and other programs
// change too: its folder is watched, since every write replaces the file,
// and the file itself, for a change written in place (a repair by hand).
// A replacement ends the file's watch, so each change renews it. Every
// change runs the pane's reloadSharedSettings().
//
// Main thread only.
class ComVantorel_FerloPrefSettingsWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefSettingsWatch)

public:
    explicit ComVantorel_FerloPrefSettingsWatch(ComVantorel_FerloPref& pref) : pref_(pref) {}

    // Starts watching; a second call changes nothing.
    void start();
    // Watches the file again, if it exists and is not watched.
    void renew();

private:
    ComVantorel_FerloPref& pref_;
    QFileSystemWatcher* watcher_ = nullptr;
};
