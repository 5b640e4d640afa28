#pragma once

#include "platform/core/Date.h"

#include <QString>

// Clearing out what the system leaves behind, logged line by line; a failure
// is logged and the rest goes on.
//
// Old Trash databases: "trash-*.ferlodb" (name case-insensitive) in
// Application Support, untouched for a calendar year, go to the Trash.
// Folder databases are never touched.
//
// Leftover preference copies: "com.vantorel.Ferlo.plist.<suffix>" and
// "com.vantorel.FerloHelper.plist.<suffix>" in the preferences folder,
// untouched for 28 days, are deleted; lock files ("*.lockfile") stay.
class FerloFilePurges {
public:
    FerloFilePurges() = delete;

    static constexpr double leftoverPreferencesAge = 2419200.0; // 28 days

    // Both answer how many files went.
    static int purgeOldDBFiles(platform::Date now);
    static int purgeBogusPreferencesFiles(platform::Date now);
};
