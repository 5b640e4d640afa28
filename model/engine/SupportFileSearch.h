#pragma once

#include "model/engine/AppSweepEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The search for the files a piece of software left in the user's folders.
//
// Where support files live here, in the order they are searched (identifiers
// and names both, unless said otherwise):
//   $XDG_CONFIG_HOME                        settings        (macOS Preferences)
//   $XDG_DATA_HOME                          data            (Application Support)
//   $XDG_CACHE_HOME                         caches
//   $XDG_STATE_HOME                         state and logs
//   ~/.var/app                              Flatpak sandboxes, identifiers only
//   $XDG_DATA_HOME/applications             further `.desktop` entries
//   $XDG_DATA_HOME/icons/<theme>/<size>/apps, $XDG_DATA_HOME/icons, $XDG_DATA_HOME/pixmaps
//   $XDG_DATA_HOME/mime/packages            MIME type definitions
//   $XDG_DATA_HOME/dbus-1/services          D-Bus activation files
//   $XDG_CONFIG_HOME/autostart              login items (type 1)
//   $XDG_CONFIG_HOME/systemd/user           launchd jobs: systemd user units (type 2)
// and, after the settings, the company folders: a folder named after the
// company of an identifier (the second-to-last part, "Acme" for
// "org.acme.Writer"; any case) at the top of $XDG_CONFIG_HOME,
// $XDG_DATA_HOME, $XDG_CACHE_HOME or $XDG_STATE_HOME, where Qt's settings
// and many programs keep one folder per vendor ("~/.config/Acme/Writer.conf").
// Its entries are matched as below; when every entry whose name does not
// begin with "." matched (or it has none), the company folder itself is
// offered, else only the matching entries.
// XDG folders set to one folder, or reaching it through a link, are searched
// once (as the first of them in the order above), so nothing is offered
// twice under two paths.
// The system-wide counterparts ($XDG_DATA_DIRS, $XDG_CONFIG_DIRS,
// /etc/xdg/autostart, /usr/lib/systemd/user, /etc/systemd/user) belong to
// the package manager: they are named here so nobody adds them, and are
// never searched, so nothing in them is ever offered.
//
// Matching in one folder (one level, hidden entries included): an entry
// matches a name when its name, or its name without the last extension,
// equals the name ignoring case; it matches an identifier when its name
// begins with the identifier, ignoring case, and ends there or goes on with
// a character that is not a letter or digit ("org.acme.Writer.conf" matches
// "org.acme.Writer", "org.acme.WriterPro" does not). Names and identifiers
// are trimmed of non-alphanumeric ends first; one character or none never
// matches.
//
// Many programs keep settings under the same plain names ("git", "systemd",
// "dconf", "pulse", ...). An entry found only through such a generic name is
// offered unchecked (not suggested); identifier matches, and matches by a
// distinctive name, are offered checked. The software itself, anything
// inside it, the Trash and our lock files are never offered.
class ComVantorel_FerloSupportFileSearch {
public:
    struct Locations {
        QString home;
        QString configHome;
        QString dataHome;
        QString cacheHome;
        QString stateHome;
        // The user's Trash folders, never offered.
        QStringList excluded;
        // The current ones, from the process's system information.
        static Locations current();
    };

    explicit ComVantorel_FerloSupportFileSearch(Locations locations) : locations_(std::move(locations)) {}

    // The entries for the software at `software` (a path, or the file name
    // an uninstall-log entry recorded), sorted by path. `originalPaths` are
    // other places the software was known at (where it was before it went to
    // the Trash): autostart entries whose program lies at or inside the
    // software or one of them are its login items as well, and so are those,
    // whatever their file name, whose program's file name is one of the
    // software's distinctive names (the command its own entry runs).
    QList<FerloAppSweepEntryPtr> search(const QString& software, const QStringList& identifiers,
                                        const QStringList& names, const QStringList& originalPaths = {});

    // Whether `name` is one that many programs share.
    static bool isGenericName(const QString& name);

    struct Match {
        QString path;
        bool suggested = true;
    };
    // The matches among the entries of `directory` (see above).
    static QList<Match> pathsForBaseDir(const QString& directory, const QStringList& identifiers,
                                        const QStringList& names);

private:
    enum class Set { Files, LoginItems, LaunchdJobs };
    void addMatches(Set set, const QString& directory, const QStringList& identifiers, const QStringList& names);
    void addIconMatches(const QStringList& identifiers, const QStringList& names);
    void addCompanyMatches(const QStringList& identifiers, const QStringList& names);
    // The company folder `directory` of `company` (see above).
    void pathsForCompanyDirectory(const QString& directory, const QString& company, const QStringList& identifiers,
                                  const QStringList& names);
    void loginItems(const QStringList& softwarePaths, const QStringList& names);
    bool isExcluded(const QString& path) const;
    // The XDG base folders, each folder once (see above); "" for one that
    // is another's.
    Locations distinctBases() const;

    Locations locations_;
    // The search's base folders: locations_ without repeats.
    Locations bases_;
    QString software_;
    QHash<QString, bool> sets_[3];
};
