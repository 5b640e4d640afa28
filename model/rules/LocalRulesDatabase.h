#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>

#include <optional>

class ComVantorel_FerloFolder;
class ComVantorel_FerloRuleSet;

// What belongs to this machine rather than to a folder's rules: which rules
// are switched on, the folder's options, the bookmark of the shared rules
// file the folder syncs with, and when it was last in step with it. Kept
// beside the rules file as "<identifier>.ferlolocalrulesdb", a keyed
// archive of one dictionary:
//   "version"      1 (not checked when read)
//   "rules"        rule identifier -> {"active": bool}
//   "lastSyncTime" date (only when the set has one)
//   "rulesFile"    bookmark data of the shared file (only when shared)
//   "options"      the folder's options
// Written atomically at every flush; read at every load.
class ComVantorel_FerloLocalRulesDatabase {
public:
    static inline const QString versionKey = QStringLiteral("version");
    static inline const QString rulesKey = QStringLiteral("rules");
    static inline const QString activeKey = QStringLiteral("active");
    static inline const QString lastSyncTimeKey = QStringLiteral("lastSyncTime");
    static inline const QString rulesFileKey = QStringLiteral("rulesFile");
    static inline const QString optionsKey = QStringLiteral("options");
    static constexpr qint64 maxFileSize = qint64(16) << 20;

    ComVantorel_FerloLocalRulesDatabase() = delete;

    // "" for a folder whose identifier cannot name a file.
    static QString pathForFolder(const ComVantorel_FerloFolder& folder);

    // The decoded database; an empty dictionary when there is none yet.
    // A database that exists but cannot be read or decoded, or whose
    // entries are of the wrong kinds, fails with an error (901 for a
    // damaged one), so that a set loaded without it is never written.
    static std::optional<platform::Dictionary> read(const ComVantorel_FerloFolder& folder, platform::Error* error);

    // The database of `set` as archive bytes; empty with *error (1234) on failure.
    static QByteArray data(const ComVantorel_FerloRuleSet& set, platform::Error* error);
    // Writes the database of `set` (which must have a folder), atomically.
    static bool write(const ComVantorel_FerloRuleSet& set, platform::Error* error);
    // Moves the folder's database to the Trash; a missing one is no failure.
    static void moveToTrash(const ComVantorel_FerloFolder& folder);
};
