#pragma once

#include "platform/core/Error.h"
#include "platform/system/DesktopExecLine.h"
#include "platform/system/DesktopKeyFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One `.desktop` file: an installed application (or link, or menu folder),
// our stand-in for an application bundle. The id is the desktop file id:
// the path below an "applications" folder with "/" turned into "-"
// ("kde/okular.desktop" is "kde-okular.desktop").
class DesktopEntry {
public:
    // Reads `path` (bounded); fails for unreadable files and for files without
    // a "[Desktop Entry]" group or without "Type".
    static std::optional<DesktopEntry> load(const QString& path, const QString& id, Error* error);
    static std::optional<DesktopEntry> fromKeyFile(DesktopKeyFile file, const QString& path, const QString& id,
                                                   Error* error);

    QString id() const { return id_; }
    QString filePath() const { return path_; }
    const DesktopKeyFile& keyFile() const { return file_; }

    QString type() const;        // "Application", "Link", "Directory"
    bool isApplication() const;  // Type=Application
    // Hidden=true: the entry was deleted by whoever wrote this copy; treat it
    // as absent (it also hides entries of the same id further down the path).
    bool isHidden() const;
    bool noDisplay() const;      // kept out of menus, still opens files
    bool terminal() const;
    bool dbusActivatable() const;

    // Localised keys use the best match of `locale` ("" = unlocalised).
    QString name(const QString& locale = {}) const;
    QString genericName(const QString& locale = {}) const;
    QString comment(const QString& locale = {}) const;
    QString icon() const;
    QString exec() const;
    QString tryExec() const;
    QString workingDirectory() const; // "Path"
    QStringList mimeTypes() const;
    QStringList categories() const;
    bool listsMimeType(const QString& mimeType) const;

    // The argument vectors that open `paths` with this application (see
    // DesktopExecLine); empty with an error when Exec is missing or malformed.
    QList<QStringList> commandLines(const QStringList& paths, const QString& locale, Error* error) const;

    // The desktop file id of `path` below the applications folder `root`, or
    // "" when it is not below it or does not end in ".desktop".
    static QString idForPath(const QString& root, const QString& path);

private:
    DesktopEntry(DesktopKeyFile file, QString path, QString id)
        : file_(std::move(file)), path_(std::move(path)), id_(std::move(id))
    {
    }
    QString value(const char* key) const;

    DesktopKeyFile file_;
    QString path_;
    QString id_;
};

} // namespace platform
