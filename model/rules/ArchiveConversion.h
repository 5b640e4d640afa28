#pragma once

#include "platform/core/Error.h"

#include <QString>

class ComVantorel_FerloRuleSet;

// Brings a rule set decoded from an older rules file up to the current
// archive version, in memory, one version step after the other. Each step
// rewrites the conditions, actions and tokens of that version into their
// present form, raises the set's archiveVersion and marks the set dirty, so
// that the next flush (never the worker's: it does not write rules files)
// stores the converted rules. A set already at the current version is left
// untouched and clean. Rules kept as stored (values this version does not
// know) are left exactly as they were read.
//
// A version this program does not know (above the current one, or below 0)
// is refused: converting nothing and reporting success would let a later
// flush write such rules back, stamped current, with their meaning lost.
//
// With backups before conversion switched on (the rule editor does so
// while it loads every folder at start-up), the rules file being read is
// copied first into "backup v<version>" in the program's data folder; an
// existing copy is never replaced, and a failed backup never stops the
// conversion. Whatever the switch, a flush never writes over a rules file
// of an older version before such a copy of it exists.
//
// A ranking condition nested too deeply to convert stays as it was; the
// conversion then posts "FerloRuleConversionWarningNotification" (object:
// the set), on which the rule editor tells the user. Nothing here shows a
// dialog: the worker converts too.
class ComVantorel_FerloArchiveConversion {
public:
    static inline const QString conversionWarningNotification = QStringLiteral("FerloRuleConversionWarningNotification");

    ComVantorel_FerloArchiveConversion() = delete;

    // Runs every step from the set's archiveVersion (none counts as 0).
    // False with *error (the reason, in the "Ferlo" domain) for a version it
    // cannot convert; the set is then left as decoded.
    static bool convert(ComVantorel_FerloRuleSet& set, platform::Error* error);

    // The backup folder for archives of `version` ("backup v21").
    static QString backupFolderForVersion(qint64 version);
    // Copies the rules file being read into the backup folder of `version`;
    // failures are logged only.
    static void backupRules(qint64 version);
    // Before a rules file is written over: a file at `path` from an older
    // version (its header's, or `versionRead` for a file without header) is
    // copied into its backup folder first, unless a copy is there already.
    // False with *error when that copy cannot be made: the older rules
    // would be lost, so the caller must not write.
    static bool backupBeforeOverwriting(const QString& path, quint64 versionRead, platform::Error* error);
};
