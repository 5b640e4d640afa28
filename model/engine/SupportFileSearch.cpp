/*
 * Finds the files and folders that belong to one piece of software by comparing directory entries
 * with its identifiers and names. search() drives it all: it stores the software's path, empties
 * the sets, lets addMatches(), addCompanyMatches() and loginItems() fill them, and turns the
 * result into sorted sweep entries. Each set maps a path to a "suggested" flag, which tells strong
 * matches from those that rest on a generic word. isExcluded() reads software_ and
 * addCompanyMatches() reads bases_, so both must be set before matching starts.
 */
#include "model/engine/SupportFileSearch.h"

#include "model/engine/SoftwareIdentity.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/LockFile.h"
#include "platform/system/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Trims both ends only and keeps what is inside: ".config-tool_" gives "config-tool". Text without
// a letter or digit gives an empty string.
QString trimmedOfNonAlphanumerics(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber())
        --end;
    return text.mid(begin, end - begin);
}

// Terms are trimmed, then dropped if shorter than two characters or already present in another
// case: {"Gizmo", "gizmo!", "C++"} leaves just "Gizmo", as "C++" trims to "C". Dropping empty
// terms matters, because every entry name starts with an empty identifier.
QStringList usableTerms(const QStringList& terms)
{
    QStringList usable;
    for (const QString& term : terms) {
        const QString trimmed = trimmedOfNonAlphanumerics(term);
        if (trimmed.size() > 1 && !usable.contains(trimmed, Qt::CaseInsensitive))
            usable.append(trimmed);
    }
    return usable;
}

// A prefix counts only where the identifier ends at a boundary. "org.acme.Gizmo" matches
// "org.acme.Gizmo.desktop" and "org.acme.Gizmo-cache", but not "org.acme.Gizmo2", which may be
// another program.
bool beginsWithIdentifier(const QString& entryName, const QString& identifier)
{
    if (!entryName.startsWith(identifier, Qt::CaseInsensitive))
        return false;
    // The size test comes first because at() must not be called past the end, which is where it
    // would point when the entry is exactly the identifier.
    return entryName.size() == identifier.size() || !entryName.at(identifier.size()).isLetterOrNumber();
}

// Stricter than the identifier test, as names are less unique: the whole entry name must agree, or
// all of it before the last dot. "gizmo" matches "Gizmo" and "gizmo.conf", but neither "gizmo-old"
// nor "gizmo.conf.bak".
bool equalsName(const QString& entryName, const QString& name)
{
    if (entryName.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    // Asking for a dot beyond position 0 keeps a hidden name such as ".gizmo" from being cut down
    // to nothing.
    const qsizetype dot = entryName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && entryName.left(dot).compare(name, Qt::CaseInsensitive) == 0;
}

// Gives bare names, hidden ones included; QDir::System adds broken links, which would otherwise be
// left out. A folder that does not exist gives an empty list, so callers need not check first.
QStringList directoryEntries(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

ComVantorel_FerloSupportFileSearch::Locations ComVantorel_FerloSupportFileSearch::Locations::current()
{
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const platform::XdgPaths& paths = info->xdgPaths();
    Locations locations{paths.home(), paths.configHome(), paths.dataHome(), paths.cacheHome(), paths.stateHome(), {}};
    for (const QString& trashFiles : info->trashDirectories())
        locations.excluded.append(QFileInfo(trashFiles).path()); // the Trash directory, not only its "files"
    return locations;
}

// The name is trimmed and lowercased before the lookup, so new words must be added in lower case
// and without punctuation at either end, or they will not be found. A generic name can still match
// a folder entry, but does not make it suggested by itself; loginItems() ignores such names
// altogether.
bool ComVantorel_FerloSupportFileSearch::isGenericName(const QString& name)
{
    static const QSet<QString> shared{
        // shared configuration and data of the desktop and of common tools
        QStringLiteral("git"), QStringLiteral("systemd"), QStringLiteral("autostart"), QStringLiteral("dconf"),
        QStringLiteral("fontconfig"), QStringLiteral("pulse"), QStringLiteral("pipewire"),
        QStringLiteral("wireplumber"), QStringLiteral("gtk-2.0"), QStringLiteral("gtk-3.0"),
        QStringLiteral("gtk-4.0"), QStringLiteral("gnome"), QStringLiteral("kde"), QStringLiteral("kdeglobals"),
        QStringLiteral("plasma"), QStringLiteral("xfce4"), QStringLiteral("mimeapps"), QStringLiteral("user-dirs"),
        QStringLiteral("applications"), QStringLiteral("icons"), QStringLiteral("mime"), QStringLiteral("dbus-1"),
        QStringLiteral("flatpak"), QStringLiteral("trash"), QStringLiteral("recently-used"),
        QStringLiteral("keyrings"), QStringLiteral("menus"), QStringLiteral("environment"), QStringLiteral("fonts"),
        QStringLiteral("themes"), QStringLiteral("sounds"), QStringLiteral("gvfs"), QStringLiteral("ibus"),
        QStringLiteral("session"), QStringLiteral("sessions"), QStringLiteral("desktop-directories"),
        QStringLiteral("gnupg"), QStringLiteral("ssh"), QStringLiteral("xdg"), QStringLiteral("pixmaps"),
        QStringLiteral("ferlo"), QStringLiteral("ferlo-shared"), QStringLiteral("tracker"), QStringLiteral("tracker3"),
        QStringLiteral("evolution"), QStringLiteral("goa-1.0"), QStringLiteral("nautilus"), QStringLiteral("dolphin"),
        QStringLiteral("python"), QStringLiteral("pip"), QStringLiteral("npm"), QStringLiteral("java"),
        QStringLiteral("wine"), QStringLiteral("qt"), QStringLiteral("qtproject"), QStringLiteral("mesa_shader_cache"),
        // plain words that applications take as their Name
        QStringLiteral("terminal"), QStringLiteral("files"), QStringLiteral("settings"), QStringLiteral("software"),
        QStringLiteral("music"), QStringLiteral("videos"), QStringLiteral("pictures"), QStringLiteral("photos"),
        QStringLiteral("documents"), QStringLiteral("downloads"), QStringLiteral("desktop"),
        QStringLiteral("templates"), QStringLiteral("help"), QStringLiteral("calculator"), QStringLiteral("editor"),
        QStringLiteral("text editor"), QStringLiteral("browser"), QStringLiteral("mail"), QStringLiteral("calendar"),
        QStringLiteral("contacts"), QStringLiteral("maps"), QStringLiteral("weather"), QStringLiteral("clocks"),
        QStringLiteral("camera"), QStringLiteral("screenshot"), QStringLiteral("system"), QStringLiteral("update"),
        QStringLiteral("updater"), QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache"),
        QStringLiteral("log"), QStringLiteral("logs"), QStringLiteral("state"), QStringLiteral("share"),
        QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("tmp"), QStringLiteral("backup"),
        QStringLiteral("monitor"), QStringLiteral("console"), QStringLiteral("viewer"), QStringLiteral("player")};
    return shared.contains(trimmedOfNonAlphanumerics(name).toLower());
}

// Looks at the direct entries of the folder only and does not apply isExcluded(); callers have to
// do that for each match.
QList<ComVantorel_FerloSupportFileSearch::Match> ComVantorel_FerloSupportFileSearch::pathsForBaseDir(
    const QString& directory, const QStringList& identifiers, const QStringList& names)
{
    const QStringList usableNames = usableTerms(names);
    const QStringList usableIdentifiers = usableTerms(identifiers);
    QList<Match> matches;
    for (const QString& entryName : directoryEntries(directory)) {
        if (platform::LockFile::isLockFileName(entryName.toUtf8()))
            continue;
        const bool byIdentifier = std::any_of(usableIdentifiers.begin(), usableIdentifiers.end(),
                                              [&](const QString& id) { return beginsWithIdentifier(entryName, id); });
        // An identifier match is suggested at once; a name match only if one of the matching names
        // is distinctive. The loop runs on after a hit because a later name can be stronger: entry
        // "data.gizmo" equals the generic "data" first, then the distinctive "data.gizmo".
        bool distinctiveName = false;
        bool byName = false;
        for (const QString& name : usableNames) {
            if (equalsName(entryName, name)) {
                byName = true;
                distinctiveName = distinctiveName || !isGenericName(name);
            }
        }
        if (byIdentifier || byName)
            matches.append({directory + QLatin1Char('/') + entryName, byIdentifier || distinctiveName});
    }
    return matches;
}

// Returns a copy of the locations in which a base leading to the same folder as an earlier one is
// emptied, so that its files are not offered twice under two paths. The order of the list decides
// which spelling survives: configuration, data, cache, state.
ComVantorel_FerloSupportFileSearch::Locations ComVantorel_FerloSupportFileSearch::distinctBases() const
{
    Locations bases = locations_;
    QList<platform::FileIdentity> seen;
    QStringList seenPaths; // of folders that cannot be read: their spelling is all there is
    for (QString* base : {&bases.configHome, &bases.dataHome, &bases.cacheHome, &bases.stateHome}) {
        if (base->isEmpty())
            continue;
        // Links are followed, so a base that is a link to another base is recognized as the same
        // folder.
        const std::optional<platform::FileIdentity> identity =
            platform::FileIdentity::ofPath(*base, platform::FileIdentity::Links::follow);
        const QString spelling = QDir::cleanPath(*base);
        // Without an identity the cleaned spelling decides: "/data/x/" and "/data/x" both become
        // "/data/x", and the second is emptied.
        if (identity ? seen.contains(*identity) : seenPaths.contains(spelling)) {
            base->clear();
            continue;
        }
        if (identity)
            seen.append(*identity);
        seenPaths.append(spelling);
    }
    return bases;
}

// Applies to the software itself and what lies below it, and to the excluded folders in both
// directions. A path above an excluded folder is refused too, since offering it would take the
// excluded folder along. The first test is skipped when the software was given as something other
// than an absolute path.
bool ComVantorel_FerloSupportFileSearch::isExcluded(const QString& path) const
{
    if (software_.startsWith(QLatin1Char('/')) && (path == software_ || pemmetIsDescendantOfPath(path, software_)))
        return true;
    return std::any_of(locations_.excluded.begin(), locations_.excluded.end(), [&](const QString& excluded) {
        return path == excluded || pemmetIsDescendantOfPath(path, excluded)
               || pemmetIsDescendantOfPath(excluded, path);
    });
}

void ComVantorel_FerloSupportFileSearch::addMatches(Set set, const QString& directory, const QStringList& identifiers,
                                                    const QStringList& names)
{
    // distinctBases() leaves duplicates empty, and QDir would read an empty path as the current
    // directory.
    if (directory.isEmpty())
        return;
    QHash<QString, bool>& found = sets_[static_cast<int>(set)];
    for (const Match& match : pathsForBaseDir(directory, identifiers, names)) {
        if (isExcluded(match.path))
            continue;
        // A new path starts as false, and a path found again keeps the stronger verdict, so the
        // order of the searches does not change the flag.
        bool& suggested = found[match.path];
        suggested = suggested || match.suggested;
    }
}

// Besides the top of "icons" and "pixmaps", this goes through the theme/size/apps layout, as in
// "icons/hicolor/48x48/apps/gizmo.png". Sizes without an "apps" folder add nothing.
void ComVantorel_FerloSupportFileSearch::addIconMatches(const QStringList& identifiers, const QStringList& names)
{
    const QString icons = locations_.dataHome + QStringLiteral("/icons");
    addMatches(Set::Files, icons, identifiers, names);
    addMatches(Set::Files, locations_.dataHome + QStringLiteral("/pixmaps"), identifiers, names);
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& theme : QDir(icons).entryList(folders))
        for (const QString& size : QDir(icons + QLatin1Char('/') + theme).entryList(folders))
            addMatches(Set::Files, icons + QLatin1Char('/') + theme + QLatin1Char('/') + size + QStringLiteral("/apps"),
                       identifiers, names);
}

void ComVantorel_FerloSupportFileSearch::addCompanyMatches(const QStringList& identifiers, const QStringList& names)
{
    QStringList companies;
    for (const QString& identifier : identifiers) {
        const QString company = ComVantorel_FerloSoftwareIdentity::companyNameFromIdentifier(identifier);
        // Trimming serves only to weed out companies too short to tell apart; the untrimmed name
        // is kept, as it is compared with whole folder names.
        if (trimmedOfNonAlphanumerics(company).size() > 1 && !companies.contains(company, Qt::CaseInsensitive))
            companies.append(company);
    }
    if (companies.isEmpty())
        return;
    for (const QString& base : {bases_.configHome, bases_.dataHome, bases_.cacheHome, bases_.stateHome}) {
        if (base.isEmpty())
            continue;
        // Vendors spell their folder as they like ("Acme", "acme"): every
        // real folder of that name counts, never a link to elsewhere.
        for (const QFileInfo& entry : QDir(base).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.isSymLink())
                continue;
            for (const QString& company : companies)
                if (entry.fileName().compare(company, Qt::CaseInsensitive) == 0)
                    pathsForCompanyDirectory(entry.filePath(), company, identifiers, names);
        }
    }
}

// Offers either the company folder as a whole or just the matching entries in it. For the name
// "Gizmo", a folder "Acme" holding only "Gizmo" is offered itself; if "Widget" lies there too,
// only "Acme/Gizmo" is.
void ComVantorel_FerloSupportFileSearch::pathsForCompanyDirectory(const QString& directory, const QString& company,
                                                                  const QStringList& identifiers,
                                                                  const QStringList& names)
{
    QHash<QString, bool>& found = sets_[static_cast<int>(Set::Files)];
    // Offered already by its own name: its entries go with it.
    if (found.contains(directory) || isExcluded(directory))
        return;
    const QList<Match> matches = pathsForBaseDir(directory, identifiers, names);
    QSet<QString> matched;
    // The whole folder is suggested only if the company name is distinctive and every match inside
    // is suggested; one weak match is enough to lower it.
    bool allSuggested = !isGenericName(company);
    for (const Match& match : matches) {
        matched.insert(match.path.section(QLatin1Char('/'), -1));
        allSuggested = allSuggested && match.suggested;
    }
    const QStringList entries = directoryEntries(directory);
    // Hidden entries do not count as somebody else's. An empty folder passes as well, because
    // all_of is true when there is nothing to test.
    const bool onlyTheSoftwares = std::all_of(entries.begin(), entries.end(), [&](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || matched.contains(name);
    });
    if (onlyTheSoftwares) {
        bool& suggested = found[directory];
        suggested = suggested || allSuggested;
        return;
    }
    for (const Match& match : matches) {
        if (isExcluded(match.path))
            continue;
        bool& suggested = found[match.path];
        suggested = suggested || match.suggested;
    }
}

// Complements the search of the autostart folder by file name, adding to the same set under the
// same paths, so an item found both ways appears once.
void ComVantorel_FerloSupportFileSearch::loginItems(const QStringList& softwarePaths, const QStringList& names)
{
    // A login item is often named unlike its program ("Gizmo Tray.desktop"
    // running "gizmo --tray"): the program it runs says whose it is. Only
    // distinctive names count, so a "sh -c ..." entry is nobody's.
    QStringList programNames;
    for (const QString& name : usableTerms(names))
        if (!isGenericName(name))
            programNames.append(name);
    const QString autostart = locations_.configHome + QStringLiteral("/autostart");
    for (const QString& name : QDir(autostart).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden)) {
        const QString path = autostart + QLatin1Char('/') + name;
        platform::Error error;
        const std::optional<platform::DesktopEntry> entry = platform::DesktopEntry::load(path, name, &error);
        if (!entry)
            continue;
        // The error is not looked at: an Exec line that cannot be parsed leaves the program empty,
        // and the item is passed over.
        const std::optional<platform::DesktopExecLine> exec = platform::DesktopExecLine::parse(entry->exec(), &error);
        const QString program = exec ? exec->program() : QString();
        if (program.isEmpty() || isExcluded(path))
            continue;
        const QString programName = program.section(QLatin1Char('/'), -1);
        // Only an absolute program can be compared with the software's paths. "/opt/gizmo/bin/run"
        // belongs to "/opt/gizmo" although "run" is none of its names.
        const bool runsSoftware =
            program.startsWith(QLatin1Char('/'))
            && std::any_of(softwarePaths.begin(), softwarePaths.end(), [&](const QString& softwarePath) {
                   return program == softwarePath || pemmetIsDescendantOfPath(program, softwarePath);
               });
        // Plain assignment is enough here: knowing the program is strong evidence, so it also
        // raises an item that its generic file name had left unsuggested.
        if (runsSoftware || programNames.contains(programName, Qt::CaseInsensitive))
            sets_[static_cast<int>(Set::LoginItems)][path] = true;
    }
}

// Works on member state from start to end, so one object can run only one search at a time. The
// sets and software_ are empty again when it returns.
QList<FerloAppSweepEntryPtr> ComVantorel_FerloSupportFileSearch::search(const QString& software,
                                                                        const QStringList& identifiers,
                                                                        const QStringList& names,
                                                                        const QStringList& originalPaths)
{
    software_ = software;
    for (QHash<QString, bool>& set : sets_)
        set.clear();
    const PemmetTiming timing = PemmetStartTiming();
    bases_ = distinctBases();
    addMatches(Set::Files, bases_.configHome, identifiers, names);
    addMatches(Set::Files, bases_.dataHome, identifiers, names);
    addMatches(Set::Files, bases_.cacheHome, identifiers, names);
    addMatches(Set::Files, bases_.stateHome, identifiers, names);
    // Must follow the four base searches: pathsForCompanyDirectory() skips a folder already
    // offered by its own name, which it can only see once those matches are in the set.
    addCompanyMatches(identifiers, names);
    // From here on the full locations are used, not bases_. If the data folder equals the
    // configuration folder, its entry in bases_ is empty, and "/applications" would then be looked
    // for at the root of the file system.
    const Locations& at = locations_;
    // Flatpak names these folders by application ID, so no names are passed.
    addMatches(Set::Files, at.home + QStringLiteral("/.var/app"), identifiers, {});
    addMatches(Set::Files, at.dataHome + QStringLiteral("/applications"), identifiers, names);
    addIconMatches(identifiers, names);
    addMatches(Set::Files, at.dataHome + QStringLiteral("/mime/packages"), identifiers, names);
    addMatches(Set::Files, at.dataHome + QStringLiteral("/dbus-1/services"), identifiers, names);
    addMatches(Set::LoginItems, at.configHome + QStringLiteral("/autostart"), identifiers, names);
    addMatches(Set::LaunchdJobs, at.configHome + QStringLiteral("/systemd/user"), identifiers, names);
    // Former paths count only when the software is given by an absolute path; otherwise login
    // items are recognized by program name alone.
    loginItems(software.startsWith(QLatin1Char('/')) ? QStringList{software} + originalPaths : QStringList(), names);
    PemmetDLogTiming(timing, QStringLiteral("Sweep time:"));

    QList<FerloAppSweepEntryPtr> entries;
    // Indexed by the numeric value of Set, so the order here must stay in step with that enum.
    const quint64 types[] = {ComVantorel_FerloAppSweepEntry::File, ComVantorel_FerloAppSweepEntry::LoginItem,
                             ComVantorel_FerloAppSweepEntry::LaunchdJob};
    for (int set = 0; set < 3; ++set) {
        for (auto it = sets_[set].cbegin(); it != sets_[set].cend(); ++it) {
            FerloAppSweepEntryPtr entry = ComVantorel_FerloAppSweepEntry::appSweepEntryWithPath(it.key(), types[set]);
            entry->setSuggested(it.value());
            entries.append(entry);
        }
        sets_[set].clear();
    }
    // QHash iterates in no defined order; sorting makes the result the same from run to run.
    std::sort(entries.begin(), entries.end(),
              [](const FerloAppSweepEntryPtr& a, const FerloAppSweepEntryPtr& b) { return a->compare(*b) < 0; });
    software_.clear();
    return entries;
}
