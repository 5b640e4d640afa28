#pragma once

#include "model/files/Folder.h"

#include <QMap>
#include <QString>

class ComVantorel_FerloPref;

// The pane's deployment map: which watched folders (and the Trash) the
// helper's scheduler watches. Changes of folders, rules and Trash settings
// put an action per folder ("Deploy", "Undeploy", "Remove", "Redeploy")
// into the map; a sync resolves it into "DeployedFolderIDs" and tells the
// helper. The pane owns one and reaches it through its own methods of the
// same names (validateDeploymentForFolder(), syncWatcherDeployments(), ...).
//
// Main thread only. Reads the folder list, the preference domain, the
// Trash settings and the helper connection through the pane.
class ComVantorel_FerloPrefDeployment final {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    // Markers that may stand in the map beside folders: re-decide every
    // folder at the next sync, and sync even when no folder changed.
    static inline const QString validateAllMarker = QStringLiteral("Ferlo Validate All");
    static inline const QString deploySynchronouslyMarker = QStringLiteral("Ferlo Deploy Synchronously");

    explicit ComVantorel_FerloPrefDeployment(ComVantorel_FerloPref& pref) : pref_(pref) {}
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefDeployment)

    // Puts `action` (or, with none, a marker) for `key` into the map.
    void request(const QString& key, const QString& action = QString()) { map_.insert(key, action); }
    // "Deploy" or "Undeploy", as the folder's rules and options ask.
    void validateFolder(const FolderPtr& folder);
    bool shouldDeployFolder(const FolderPtr& folder) const;
    QString pendingForFolder(const FolderPtr& folder) const;
    bool isEmpty() const { return map_.isEmpty(); }
    // Every listed folder and the Trash go ("Remove"), as an uninstall asks.
    void removeAll();
    // A sync after an uninstall writes nothing: the map is dropped.
    void clear() { map_.clear(); }
    // Resolves the map and stores it; true when the list was stored and
    // the helper got both messages. A list that could not be stored keeps
    // its entries for the next sync.
    bool sync();

private:
    // What validating every folder again asks for `folder`.
    QString revalidatedAction(const FolderPtr& folder) const;
    // The identifiers in "DeployedFolderIDs" (or the older "DeployedFolders")
    // that still name a folder.
    QStringList storedIdentifiers() const;
    bool store(QMap<QString, QString> map);

    ComVantorel_FerloPref& pref_;
    // Folder identifier -> action, plus the two marker keys.
    QMap<QString, QString> map_;
};
