#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

// The per-user base folders of the XDG base directory rules: where our
// Application Support ($XDG_DATA_HOME), Preferences ($XDG_CONFIG_HOME), Logs
// ($XDG_STATE_HOME) and Caches ($XDG_CACHE_HOME) live, and the shared search
// lists. A variable that is unset, empty or holds a relative path counts as
// unset and its default applies; in the lists, relative entries are dropped and
// an emptied list falls back to its default. Paths are answered cleaned,
// without a trailing "/".
//
// The environment is read once, at construction; tests pass their own.
class XdgPaths {
public:
    XdgPaths();
    explicit XdgPaths(QProcessEnvironment environment);

    // $HOME when it is absolute, else the home folder of the account database.
    QString home() const { return home_; }

    QString dataHome() const;   // $XDG_DATA_HOME, default ~/.local/share
    QString configHome() const; // $XDG_CONFIG_HOME, default ~/.config
    QString stateHome() const;  // $XDG_STATE_HOME, default ~/.local/state
    QString cacheHome() const;  // $XDG_CACHE_HOME, default ~/.cache

    QStringList dataDirs() const;   // $XDG_DATA_DIRS, default /usr/local/share:/usr/share
    QStringList configDirs() const; // $XDG_CONFIG_DIRS, default /etc/xdg

    // The data (or config) folders in the order they are searched: the user's
    // own first, then the shared ones, without repeats.
    QStringList dataSearchPath() const;
    QStringList configSearchPath() const;

    // The names of the running desktop from $XDG_CURRENT_DESKTOP, lowercased,
    // most specific first (for the desktop-specific mimeapps.list files).
    QStringList currentDesktops() const;

    // The folders of $PATH that are absolute, for finding programs.
    QStringList executableSearchPath() const;

    const QProcessEnvironment& environment() const { return environment_; }

private:
    QString singleDirectory(const char* variable, const QString& fallbackBelowHome) const;
    QStringList directoryList(const char* variable, const QStringList& fallback) const;

    QProcessEnvironment environment_;
    QString home_;
};

} // namespace platform
