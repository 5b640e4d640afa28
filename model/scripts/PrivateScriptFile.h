#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A script written out to run it: a file that only this user can read, in a
// fresh folder of its own, "<temporary folder>/ferloscript-XXXXXX/<name>".
// The folder is made by mkdtemp (mode 0700) and the file with O_EXCL,
// O_NOFOLLOW and O_CLOEXEC (mode 0700 whatever the umask), so no other user
// can read, replace or redirect it. The folder goes with everything in it,
// including what the script left beside itself, when the object does (or
// earlier, with remove()).
class ComVantorel_FerloPrivateScriptFile {
public:
    // Writes `contents` to `fileName` in a new private folder below
    // `temporaryDirectory` (empty: the system's temporary folder, $TMPDIR or
    // /tmp). None, with *error, when the folder or the file cannot be made or
    // written; nothing is left behind then.
    static std::unique_ptr<ComVantorel_FerloPrivateScriptFile> create(const QString& temporaryDirectory,
                                                                       const QString& fileName,
                                                                       const QByteArray& contents,
                                                                       platform::Error* error);

    ComVantorel_FerloPrivateScriptFile(const ComVantorel_FerloPrivateScriptFile&) = delete;
    ComVantorel_FerloPrivateScriptFile& operator=(const ComVantorel_FerloPrivateScriptFile&) = delete;
    // Removes the folder when remove() was not called; a failure is logged
    // as "Could not clean up temporary directory %@: %@".
    ~ComVantorel_FerloPrivateScriptFile();

    QString path() const { return path_; }
    QString directory() const { return directory_; }

    // Removes the folder and its contents; false, with *error, when some of
    // it stays. Later calls do nothing.
    bool remove(platform::Error* error);

private:
    explicit ComVantorel_FerloPrivateScriptFile(QString directory, QString path);

    QString directory_;
    QString path_;
    bool removed_ = false;
};
