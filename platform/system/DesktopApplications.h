#pragma once

#include "platform/system/DesktopEntry.h"
#include "platform/system/MimeAppsList.h"
#include "platform/system/XdgPaths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The installed applications of the user's session, our Launch Services: the
// `.desktop` entries below "applications" in each XDG data folder (the first
// folder that has an id wins; Hidden=true there hides the id altogether) and
// the mimeapps.list files that choose among them.
//
// An application counts as installed when its entry has Type=Application, is
// not Hidden, has an Exec line (or is D-Bus activatable) and, when it names a
// TryExec program, that program exists and is executable.
//
// The folders are read on construction and on refresh(); nothing is watched.
class DesktopApplications {
public:
    struct Roots {
        QStringList dataDirs;             // searched in order, the user's own first
        QStringList configDirs;           // likewise
        QStringList desktops;             // lowercased $XDG_CURRENT_DESKTOP names
        QStringList executableSearchPath; // for TryExec
        QString locale;                   // for localised names
    };
    static Roots rootsFor(const XdgPaths& paths);

    DesktopApplications();
    explicit DesktopApplications(Roots roots);

    void refresh();

    // The installed application with desktop file id `id` ("org.gnome.eog.desktop").
    std::optional<DesktopEntry> entry(const QString& id) const;
    // The first installed application whose Name (plain or localised) or id
    // without ".desktop" equals `name`, ignoring case.
    std::optional<DesktopEntry> entryForName(const QString& name) const;
    // Every installed application, in search order (folder, then id).
    QList<DesktopEntry> applications() const;

    // The MIME types `id` opens: those its entry lists plus added associations,
    // less removed ones.
    QStringList mimeTypes(const QString& id) const;

    // The applications associated with `mimeType`, most preferred first:
    // defaults and added associations of each mimeapps.list in lookup order
    // (less those that a list before removed), then the entries that list the
    // type. An association added or removed by a list inside a data folder
    // applies only to entries of that folder or later ones.
    QList<DesktopEntry> applicationsForMimeType(const QString& mimeType) const;

    // The default application for `mimeType`: the first installed id among
    // the defaults of the lists in lookup order, else the most preferred
    // associated application; when the type has none, the same for its parent
    // types, most specific first. A listed default need not be associated with
    // the type: `xdg-mime default` writes only the default.
    std::optional<DesktopEntry> defaultApplication(const QString& mimeType) const;

    // The mimeapps.list paths in lookup order: $desktop-mimeapps.list and
    // mimeapps.list in each config folder, then in each data folder's
    // "applications".
    QStringList mimeAppsListPaths() const;

private:
    struct Installed {
        DesktopEntry entry;
        qsizetype dataDir;        // index into roots_.dataDirs
        QStringList mimeTypes;    // canonical names
    };
    struct List {
        MimeAppsList list;
        qsizetype firstDataDir;   // associations apply to entries from here on
    };

    struct Location {
        QString path;
        bool desktopSpecific;
        qsizetype firstDataDir;
    };

    QList<Location> listLocations() const;
    void scanFolder(qsizetype dataDir, QHash<QString, bool>* seen);
    bool isUsable(const DesktopEntry& entry) const;
    bool isBlocked(const QString& id, const QList<QPair<QString, qsizetype>>& removed) const;
    QStringList associatedIds(const QString& canonicalType) const;
    std::optional<DesktopEntry> defaultForExactType(const QString& canonicalType) const;

    Roots roots_;
    QList<Installed> installed_;
    QHash<QString, qsizetype> byId_;
    QList<List> lists_;
};

} // namespace platform
