#pragma once

#include "platform/core/Error.h"
#include "platform/files/Trash.h"
#include "platform/system/LoginSession.h"
#include "platform/system/UserDirectories.h"
#include "platform/system/XdgPaths.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>
#include <unistd.h>

// Where the user's things are: the named folders, the folders the programs
// keep their own files in, the Trash directories, and whether the user's
// login is the one in front.
//
// The user's own folders follow the XDG rules (platform::XdgPaths):
//   Application Support  $XDG_DATA_HOME   (~/.local/share)
//   Preferences          $XDG_CONFIG_HOME (~/.config)
//   Logs                 $XDG_STATE_HOME  (~/.local/state)
//   Caches               $XDG_CACHE_HOME  (~/.cache)
// and Desktop, Documents and Downloads come from xdg-user-dirs
// (platform::UserDirectories). The shared user folder is $XDG_DATA_HOME as
// well: it is the user's own, so what one user leaves there (the uninstall
// log) is not seen by the other users of the machine.
//
// Trash directories are answered as their "files" folders, the folders that
// hold the trashed items themselves: the home Trash
// ($XDG_DATA_HOME/Trash/files) and "$topdir/.Trash-$uid/files" or
// "$topdir/.Trash/$uid/files" on other volumes (platform::Trash). Callers
// list and watch the trashed items there; an item is put into the Trash only
// through platform::Trash (the thread-safe file manager's recycle calls),
// which writes the info file that makes it restorable.
//
// An object reads its environment once, when made, and never changes, so it
// may be used from any thread. The process has one (sharedInstance); tests
// make their own from a Roots of temporary folders and install it with
// ComVantorel_PemmetScopedSystemInfo.
class ComVantorel_PemmetSystemInfo {
public:
    struct Roots {
        // HOME, XDG_*_HOME and XDG_SESSION_ID are read from here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The mount table that decides what a volume is: which volumes'
        // Trash directories there are, where an item is trashed, what a
        // volume is called.
        QString mountTableSource = platform::MountTable::defaultSource();
        // Where systemd-logind publishes the sessions ("/run/systemd").
        QString loginRuntimeRoot = QStringLiteral("/run/systemd");
        uid_t userId = ::getuid();
    };

    // The one in effect for the process: the installed one while a
    // ComVantorel_PemmetScopedSystemInfo lives, else one made from the
    // process's environment on first use.
    static std::shared_ptr<const ComVantorel_PemmetSystemInfo> sharedInstance();

    // The variable of the environment that names a mount table file to take
    // (as mountTableSource) where the roots keep the kernel's. The tests
    // start our programs with a table of only the volumes they made, so that
    // no program they run empties or counts the Trash of the machine's other
    // disks; the programs' mount watching still hears the kernel's table.
    static QString mountTableVariable() { return QStringLiteral("FERLO_TEST_MOUNT_TABLE"); }

    // From the process's environment and the system's own folders.
    ComVantorel_PemmetSystemInfo();
    explicit ComVantorel_PemmetSystemInfo(Roots roots);

    const Roots& roots() const { return roots_; }
    const platform::XdgPaths& xdgPaths() const { return paths_; }
    // The Trash the recycle calls move items into.
    const platform::Trash& trash() const { return trash_; }

    QString homeDirectory() const;
    QString userDesktopDirectory() const;
    QString userDocumentsDirectory() const;
    QString userDownloadsDirectory() const;
    QString userApplicationSupportDirectory() const;
    QString userPreferencesDirectory() const;
    QString userLogsDirectory() const;
    QString userCachesDirectory() const;
    QString sharedUserDirectory() const;

    // The home Trash's items folder. It is made when missing (as the desktop
    // makes it on first use), so that the Trash folder always has a place to
    // watch; failing that the path is still answered.
    QString homeTrashDirectory() const;

    // The items folder of every Trash directory of the user on every mounted
    // volume, the home Trash first (made when missing, as above). *error
    // reports an unreadable mount table; what was found is answered anyway.
    QStringList trashDirectories(platform::Error* error = nullptr) const;

    // The items folder of the Trash that an item at `path` goes to; with
    // `createIfNecessary` that Trash is made when missing (and the home Trash
    // stands in for a volume that cannot have one), without it only an
    // existing one is answered. Empty, with *error, when there is none.
    QString trashDirectoryForPath(const QString& path, bool createIfNecessary,
                                  platform::Error* error = nullptr) const;

    // The items folders of the existing Trash directories that could hold an
    // item from `path`: those on the volume that holds `path`, and the home
    // Trash (which takes items from volumes without a Trash of their own).
    // Nothing is created.
    QStringList trashDirectoriesForPath(const QString& path) const;

    // The sound files installed for everyone ("sounds" below each folder
    // of $XDG_DATA_DIRS) and the user's own ("sounds" below
    // $XDG_DATA_HOME), as ComVantorel_PemmetSoundFiles finds them. They read
    // the disk: ask off the main thread.
    QStringList systemSoundPaths() const;
    QStringList customSoundPaths() const;

    // Whether the user's login session is the one in front (see
    // platform::LoginSession; unknown counts as active).
    bool isCurrentLoginActive() const;

private:
    friend class ComVantorel_PemmetScopedSystemInfo;
    // Installs `info` (none: the process default) and answers the one it replaces.
    static std::shared_ptr<const ComVantorel_PemmetSystemInfo> exchangeInstalled(
        std::shared_ptr<const ComVantorel_PemmetSystemInfo> info);

    Roots roots_;
    platform::XdgPaths paths_;
    platform::UserDirectories userDirectories_;
    platform::Trash trash_;
    platform::LoginSession loginSession_;
};
