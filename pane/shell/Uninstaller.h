#pragma once

#include "platform/core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Moves everything Ferlo keeps in the user's account to the Trash, so that
// each item can be restored from there, and answers what it moved and what
// it left. The helper and its workers must be gone first (see
// ComVantorel_FerloHelperShutdown): they write into these folders.
//
// The items, in this order, each only when it exists:
//   $XDG_DATA_HOME/Ferlo                      rules, databases, worker locks
//   $XDG_CACHE_HOME/FerloHelper, com.vantorel.FerloHelper, ferloworker, Ferlo
//   the two preference files and their lock files ($XDG_CONFIG_HOME)
//   $XDG_DATA_HOME/Ferlo-shared               the uninstall log
//   $XDG_CONFIG_HOME/autostart/com.vantorel.FerloHelper.desktop
//   $XDG_DATA_HOME/dbus-1/services/com.vantorel.FerloScheduler.service
//   $XDG_DATA_HOME/applications/com.vantorel.FerloSettings.desktop
//   $XDG_DATA_HOME/mime/packages/ferlo-rules.xml, and the type the MIME
//     database made of it (the database is then made again without it,
//     in the background, when it had been made)
//   $XDG_DATA_HOME/Ferlo.prefPane             the bundle the installer put there
//   $XDG_STATE_HOME/Ferlo                     the log and the journal of file
//                                             operations, last (see items())
//
// Moves that an earlier uninstall left half done when it was killed (an
// info file in the Trash whose item stayed in place) are settled first,
// from the journal: nothing else of Ferlo runs afterwards to do it.
//
// An item is only ever moved, never deleted: one that cannot be moved stays
// where it is, untouched, and the next is tried. The preference domains are
// cleared by moving their files (a missing file is an empty domain), so the
// trashed files keep the settings for a restore, and a file that could not
// be moved keeps them where it is.
class ComVantorel_FerloUninstaller {
public:
    struct Item {
        QString path;
        // Logged with the path when the move fails.
        QString failureFormat;
    };
    struct Report {
        QStringList moved;  // original paths, in order
        QStringList failed; // original paths left in place
        bool succeeded() const { return failed.isEmpty(); }
    };
    // Moves one item to the Trash, answering its path there ("" with *error).
    using Mover = std::function<QString(const QString& path, platform::Error* error)>;

    // `mover` none: the Trash of the system information in effect.
    explicit ComVantorel_FerloUninstaller(Mover mover = {});

    // Every item of the user's account, existing or not, in order.
    static QList<Item> items();
    // Where the installer puts the bundle for this user.
    static QString installedBundlePath();

    // Logs "Removing <path>." and moves each existing item, then reads both
    // preference domains afresh.
    Report moveToTrash(const QList<Item>& items) const;

private:
    static void settleUnfinishedMoves();
    static void refreshMimeDatabase(const Report& report);

    Mover mover_;
};
