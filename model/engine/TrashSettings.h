#pragma once

#include "platform/core/Value.h"

#include <QString>

// The Trash settings of the preference domain "com.vantorel.Ferlo": their
// keys and stored forms, shared by the pane that writes them and the worker
// that keeps the Trash by them.
//
//   "TrashPurgeOldFiles"        number 0 or 1: purge items older than the maximum age
//   "TrashOldFilesMaxAge"       keyed archive of a time measurement (older: a plain
//                               number, an amount in the first time unit)
//   "TrashSecureDelete"         boolean: overwrite before removing (a best effort only,
//                               see platform::SecureRemoval)
//   "TrashMaintainMaxSize"      number 0 or 1: keep the Trash under the size limit
//   "TrashMaxSize"              keyed archive of a data-capacity or disk-percentage
//                               measurement (older: a plain byte count)
//   "TrashOversizeFileBehavior" number 0, 1 or 2: 1 deletes an item larger than the
//                               limit 300 s after it was trashed
//   "TrashUninstallApps"        number 0 or 1: app sweep of trashed applications
//   "UninstallLogEnabled"       number 0 or 1: record and process uninstalls in the log
//
// A missing switch reads as off. The pane shows and stores the defaults
// below when a measurement is missing; the worker never assumes them, so
// nothing is deleted by a limit the user has not seen.
class ComVantorel_FerloTrashSettings {
public:
    ComVantorel_FerloTrashSettings() = delete;

    static inline const QString purgeOldFilesKey = QStringLiteral("TrashPurgeOldFiles");
    static inline const QString oldFilesMaxAgeKey = QStringLiteral("TrashOldFilesMaxAge");
    static inline const QString secureDeleteKey = QStringLiteral("TrashSecureDelete");
    static inline const QString maintainMaxSizeKey = QStringLiteral("TrashMaintainMaxSize");
    static inline const QString maxSizeKey = QStringLiteral("TrashMaxSize");
    static inline const QString oversizeFileBehaviorKey = QStringLiteral("TrashOversizeFileBehavior");
    static inline const QString uninstallAppsKey = QStringLiteral("TrashUninstallApps");
    static inline const QString uninstallLogEnabledKey = QStringLiteral("UninstallLogEnabled");

    // "TrashOversizeFileBehavior": oversize items are deleted after a grace period.
    static constexpr qint64 purgeOversizeItems = 1;

    // 1 week (time unit 4) and 1 GB (data-capacity unit 3), as measurements.
    static platform::Value defaultMaxTrashFileAge();
    static platform::Value defaultMaxTrashSize();

    // The explanation the pane shows under the oversized-items choice (0
    // ignore, 1 purge, 2 none) given whether age purging is on.
    static QString oversizeExplanation(int behaviour, bool agePurging);

    // A stored measurement: data is decoded securely as a measurement (none
    // when it is not one); with `numberIsTime` a plain number becomes an
    // amount in the first time unit; anything else is answered as stored.
    static platform::Value measurementValue(const platform::Value& stored, bool numberIsTime);
};
