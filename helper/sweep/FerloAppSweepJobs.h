#pragma once

#include "model/engine/AppSweepEntry.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

// The file work of app sweep, run on a thread of its own per job: moving the
// chosen support items into the sweep folder, and putting them back when
// the software returns.
//
// Everything runs as the user, through the safe moves of platform/files
// (never replacing anything); an item the user cannot move is logged and
// reported, never retried with more rights. Only items below the user's home
// are ever moved, either way. A moved item keeps its former absolute path
// below the sweep folder (/home/u/.config/x lands at <folder>/home/u/.config/x),
// and the sweep keeps its own record of what it moved (FerloAppSweepRecord);
// putting back follows that record alone.
class FerloAppSweepJobs {
public:
    struct Locations {
        QString home;
        QString configHome;
        // Where the sweep records are kept.
        QString recordFolder;
        // From the environment ($HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME/Ferlo/AppSweep).
        static Locations current();
    };

    struct Result {
        bool failed = false;
        // One line per problem, as logged.
        QStringList problems;
    };

    // Moves `entries` (in order) into `destination`. Login items and jobs
    // are stopped (and jobs disabled) through `bus` first. Removes the
    // destination when nothing was moved into it.
    static Result performUninstall(const QString& destination, const QList<FerloAppSweepEntryPtr>& entries,
                                   const Locations& locations, const QDBusConnection& bus);

    // Puts back what the record of `folder` lists, never over an existing
    // item; jobs that return to the user's unit folder are enabled again
    // while nothing has failed. Removes the folder and its record when all
    // went back; otherwise keeps both, the record listing what is left.
    static Result performReinstall(const QString& folder, const Locations& locations, const QDBusConnection& bus);

    // Whether there is something to put back from `folder`.
    static bool hasRecordedItems(const QString& folder, const Locations& locations);

    // Whether `path` is absolute, clean and strictly below `home` (any
    // folder), also once the links in its parent folders are resolved.
    static bool isBelowHome(const QString& path, const QString& home);
};
