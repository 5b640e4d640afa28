#pragma once

#include "platform/core/Error.h"

#include <QtGlobal>

class ComVantorel_FerloPref;

// The watched folders and their rule sets as the pane loads them from the
// shared settings: the first run's folder (the Downloads folder, with a new
// rule set), the last selected folder, the rule sets read with the alerts
// their damage or retired actions ask for, and a settings file that could
// not be read, whose folders are read once it reads again. The pane owns
// one and runs it from its main view load and its reload of the settings.
//
// Main thread only.
class ComVantorel_FerloPrefStoredFolders final {
public:
    explicit ComVantorel_FerloPrefStoredFolders(ComVantorel_FerloPref& pref) : pref_(pref) {}
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefStoredFolders)

    // Reads the folder list, making the first run's folder when none is
    // stored; a damaged settings file leaves the list unread (and empty).
    void initializeFolders();
    // Reads every listed folder's rule set.
    void loadRuleSets();
    // The settings file could not be read at load.
    bool isUnread() const { return unread_; }
    // The settings file read again after it could not: the folders and
    // their rule sets are read now, and the pane's storedFoldersRead() says so.
    void readAgain();

private:
    void reportUnread(const platform::Error& damage);

    ComVantorel_FerloPref& pref_;
    bool unread_ = false;
};
