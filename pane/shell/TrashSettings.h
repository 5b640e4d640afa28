#pragma once

#include <QString>

#include <memory>

class ComVantorel_PemmetMeasurement;

// Names, defaults and texts of the Trash and app-sweep settings, which the
// worker and the helper read from the pane domain.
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

    // 1 week (time unit 4) and 1 GB (data-capacity unit 3).
    static std::shared_ptr<ComVantorel_PemmetMeasurement> defaultMaxTrashFileAge();
    static std::shared_ptr<ComVantorel_PemmetMeasurement> defaultMaxTrashSize();

    // The explanation under the oversized-items choice (0 ignore, 1 delete
    // at once, 2 none).
    static QString oversizeExplanation(int behaviour, bool agePurging);
};
