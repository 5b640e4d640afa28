#pragma once

#include "platform/system/XdgPaths.h"

#include <QHash>
#include <QString>

namespace platform {

// The user's named folders (Desktop, Downloads, ...) as xdg-user-dirs records
// them in $XDG_CONFIG_HOME/user-dirs.dirs: lines such as
//   XDG_DOWNLOAD_DIR="$HOME/Downloads"
// where a value is "$HOME" or "$HOME/..." (relative to the home folder) or an
// absolute path, in double quotes with backslash escapes. Lines of any other
// shape are skipped. A folder the file does not name falls back to the
// English default name below the home folder ("Downloads", "Documents", ...),
// so callers always get a path; "$HOME" alone means the user disabled that
// folder and answers the home folder itself.
class UserDirectories {
public:
    enum class Kind { Desktop, Download, Templates, PublicShare, Documents, Music, Pictures, Videos };

    // Reads the file below `paths.configHome()`; a missing, unreadable or
    // oversized file leaves every folder at its fallback.
    explicit UserDirectories(const XdgPaths& paths);

    QString directory(Kind kind) const;

    // The entries of a user-dirs.dirs text, keyed by the name between "XDG_"
    // and "_DIR" ("DOWNLOAD"), values made absolute against `home`.
    static QHash<QString, QString> parse(const QByteArray& text, const QString& home);

    // The key of `kind` in the file ("DOWNLOAD") and its fallback folder name.
    static QString keyName(Kind kind);
    static QString defaultFolderName(Kind kind);

private:
    QString home_;
    QHash<QString, QString> entries_;
};

} // namespace platform
