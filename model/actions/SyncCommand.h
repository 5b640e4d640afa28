#pragma once

#include <QString>
#include <QStringList>

// The rsync run of the sync action, as Linux's rsync takes it.
//
// The options that mirror an item exactly on the system the action was first
// described for, and what they became here:
//   "-a", "-H", "-h"      kept (archive mode, hard links, readable numbers)
//   "-A", "-X"            kept only where the destination's file system keeps
//                         POSIX ACLs and extended attributes: rsync fails on
//                         one that does not
//   "-N" (creation times) dropped: Linux cannot set a creation time, and
//                         rsync here refuses the option
//   "--fileflags", "--force-change"
//                         dropped: BSD file flags (and changing items that
//                         carry them) do not exist in Linux's rsync; the
//                         immutable attribute is not copied
//   "--protect-decmpfs"   dropped: no file-system compression attribute to keep
//   "--delete", "--out-format=%i %n%L", "-b", "--backup-dir=", "-T"
//                         kept
class ComVantorel_FerloSyncCommand {
public:
    // The rsync program: the auxiliary executable "rsync" of the program's
    // bundle (in a development run, "PEMMET_DEBUGGER" set, of the bundle
    // "Ferlo.prefPane" inside it), else "rsync" on the search path; "" when
    // there is none.
    static QString rsyncPath();

    // Whether the file system of `directory` keeps POSIX ACLs, and user
    // extended attributes (asked without writing anything).
    static bool keepsAccessControlLists(const QString& directory);
    static bool keepsExtendedAttributes(const QString& directory);

    // The arguments that mirror `source` (no trailing slash: the item itself)
    // into `destination`; the backup and temporary folders are left out when "".
    static QStringList arguments(const QString& source, const QString& destination, const QString& backupDirectory,
                                 const QString& temporaryDirectory);

    // How long rsync may take for `bytes` of data before it is stopped: ten
    // minutes, and ten more per gigabyte (10^9 bytes).
    static double timeoutSecondsForSize(quint64 bytes);
};
