#pragma once

#include "platform/system/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a piece of software is on this desktop and what it is called: the
// identity half of the software manager, free of any state.
//
// How software maps onto Linux:
// - An application is one of
//     * a `.desktop` entry of Type=Application: its desktop file id without
//       ".desktop" is its identifier ("org.acme.Writer"); its Name, the
//       program of its Exec line and its StartupWMClass are its names;
//     * an AppImage (a file whose name ends in ".AppImage", any case): its
//       file name up to the version is its name; it has no identifier;
//     * an application folder: a folder holding at least one application
//       `.desktop` entry at its top level (as unpacked programs in ~/Applications
//       or /opt come); the folder's name and its entries give the names, the
//       entries the identifiers. The main entry is the first by file name
//       whose Name begins with the folder's base name (else the first); the
//       names of the others count only when they begin with that base name,
//       while all their identifiers count.
// - Identifiers are reverse-domain names with at least three parts, so
//   "firefox" is only a name while "org.mozilla.firefox" is an identifier.
// - Programs that only launch others ("flatpak", "env", "sh", ...) named in
//   Exec are not names of the application.
// - Nothing else is removable software here: the other kinds of add-ons one
//   could trash (panes, widgets, importers) have no counterpart.
class ComVantorel_FerloSoftwareIdentity {
public:
    ComVantorel_FerloSoftwareIdentity() = delete;

    enum class Kind { None, DesktopEntry, AppImage, ApplicationFolder };

    // 'a.b.c' is valid; '.a.b', 'a..b', 'a.b.' and 'a.b' are not.
    static bool isValidIdentifier(const QString& identifier);
    // Drops a last component that only marks a store build ("mac", "osx",
    // "mas", "macappstore", "flatpak", "snap", "appimage"; any case).
    static QString mungeIdentifier(const QString& identifier);
    // The second-to-last component, capitalised, of an identifier with at
    // least three components; "" otherwise.
    static QString companyNameFromIdentifier(const QString& identifier);
    // Strips trailing edition and version words: 'Writer Pro 2' -> 'Writer',
    // 'Writer-Lite' -> 'Writer', 'Writer 10.5' -> 'Writer', 'CS5' stays.
    static QString baseNameForName(const QString& name);

    // The kind of the item at the absolute `path` (read from disk), or, for
    // a bare file name, the kind its suffix promises.
    static Kind kindOfSoftware(const QString& pathOrName);
    static bool isApplication(const QString& pathOrName) { return kindOfSoftware(pathOrName) != Kind::None; }

    // The application entries that describe the software at `path`: the
    // entry itself, or those at the top of an application folder (sorted by
    // file name). Empty for an AppImage or anything else.
    static QList<platform::DesktopEntry> desktopEntriesOf(const QString& path);

    // The software's identifiers (munged, valid, without repeats).
    static QStringList identifiersForSoftware(const QString& path);
    // The software's names without repeats. With a main name, only names
    // beginning with it (ignoring case) are kept and nothing is derived.
    static QStringList namesForSoftware(const QString& path, const QString& mainName = QString());

    // The names of one application entry (see above), with the company rule:
    // when the entry's Name begins with the company of its identifier, the
    // rest of the Name and the identifier's last component are names too.
    static QStringList namesForEntry(const platform::DesktopEntry& entry, const QString& mainName);
    static QString identifierOfEntry(const platform::DesktopEntry& entry);

    // The file name without its software suffix (".desktop", ".AppImage").
    static QString softwareStem(const QString& fileName);
};
