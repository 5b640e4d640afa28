/*
 * Decides from a path or file name whether something is an application, and derives its
 * identifiers and names. kindOfSoftware classifies the item; desktopEntriesOf builds on that
 * answer and loads the entries, from which identifiersForSoftware and namesForSoftware fill their
 * lists through identifierOfEntry and namesForEntry. The helpers for identifiers, base names and
 * stems work on strings alone. No results are cached between calls, so an answer reflects the disk
 * at that moment, and an item of kind None gives empty lists.
 */
#include "model/engine/SoftwareIdentity.h"

#include "platform/system/DesktopApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString desktopSuffix = QStringLiteral(".desktop");
const QString appImageSuffix = QStringLiteral(".AppImage");
const QString entryGroup = QStringLiteral("Desktop Entry");

// Programs that start other programs: the application is what they start.
bool isLauncherProgram(const QString& program)
{
    static const QSet<QString> launchers{
        QStringLiteral("flatpak"), QStringLiteral("env"),    QStringLiteral("sh"),    QStringLiteral("bash"),
        QStringLiteral("dash"),    QStringLiteral("python"), QStringLiteral("python3"), QStringLiteral("perl"),
        QStringLiteral("java"),    QStringLiteral("wine"),   QStringLiteral("snap"),  QStringLiteral("gtk-launch"),
        QStringLiteral("gio"),     QStringLiteral("xdg-open"), QStringLiteral("sudo"), QStringLiteral("pkexec"),
        QStringLiteral("mono"),    QStringLiteral("node"),   QStringLiteral("electron"), QStringLiteral("dbus-send")};
    return launchers.contains(program);
}

// Expects a single word without separators: "10.5" arrives as "5" and then "10". An empty word
// would pass the all-digits test, so baseNameForName skips those before asking. A mixed word such
// as "v2" is not strippable.
bool isStrippableWord(const QString& word)
{
    static const QSet<QString> editions{QStringLiteral("pro"),     QStringLiteral("professional"),
                                        QStringLiteral("lite"),    QStringLiteral("deluxe"),
                                        QStringLiteral("plus"),    QStringLiteral("premium"),
                                        QStringLiteral("x")};
    if (editions.contains(word.toLower()))
        return true;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// Keeps the order of first appearance and drops empty strings, so callers can pass missing values
// unchecked. The comparison minds case: "Writer" and "writer" are both kept.
void appendUnique(QStringList* list, const QString& value)
{
    if (!value.isEmpty() && !list->contains(value))
        list->append(value);
}

// A file that does not load counts as no application, and the error is dropped. `loaded` is
// written only when the answer is true.
bool isApplicationEntryFile(const QString& path, std::optional<platform::DesktopEntry>* loaded = nullptr)
{
    platform::Error error;
    const QString id = QFileInfo(path).fileName();
    std::optional<platform::DesktopEntry> entry = platform::DesktopEntry::load(path, id, &error);
    // Worked out before the move below, which leaves the contents of entry unspecified.
    const bool isApplication = entry && entry->isApplication();
    if (loaded && isApplication)
        *loaded = std::move(entry);
    return isApplication;
}

// Sorted by name because callers give the first match a special role; without a fixed order the
// main entry of a folder could change between runs. Subfolders are not searched.
QStringList desktopFilesAtTopOf(const QString& folder)
{
    QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (QString& file : files)
        file = folder + QLatin1Char('/') + file;
    return files;
}

} // namespace

// A missing dot makes indexOf return -1, which fails the comparisons. For "org.acme.Writer" the
// dots are at 3 and 8 and the size is 15, so 8 > 4 and 8 < 14 hold; for "a.b." the second dot is
// at 3, and 3 < 3 fails.
bool ComVantorel_FerloSoftwareIdentity::isValidIdentifier(const QString& identifier)
{
    const qsizetype first = identifier.indexOf(QLatin1Char('.'));
    if (first <= 0)
        return false;
    const qsizetype second = identifier.indexOf(QLatin1Char('.'), first + 1);
    return second > first + 1 && second < identifier.size() - 1;
}

// Removes one mark at most. The result can have too few parts ("acme.Writer.mac" gives
// "acme.Writer"), which is why identifierOfEntry validates after munging and not before.
QString ComVantorel_FerloSoftwareIdentity::mungeIdentifier(const QString& identifier)
{
    static const QSet<QString> storeMarks{QStringLiteral("macappstore"), QStringLiteral("mac"),
                                          QStringLiteral("osx"),         QStringLiteral("mas"),
                                          QStringLiteral("flatpak"),     QStringLiteral("snap"),
                                          QStringLiteral("appimage")};
    const qsizetype dot = identifier.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && storeMarks.contains(identifier.mid(dot + 1).toLower()))
        return identifier.left(dot);
    return identifier;
}

// Lower-cases the component before raising its first letter, so "org.ACME.Writer" gives "Acme". An
// empty identifier splits into one part and gives "".
QString ComVantorel_FerloSoftwareIdentity::companyNameFromIdentifier(const QString& identifier)
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    if (parts.size() < 3 || parts.at(parts.size() - 2).isEmpty())
        return QString();
    const QString company = parts.at(parts.size() - 2).toLower();
    return company.left(1).toUpper() + company.mid(1);
}

// Walks backwards word by word: cursor is the end of the unread text, kept the end of what stays.
// For "Writer Pro 2" kept goes from 12 to 10 to 6. The first word that is not strippable ends the
// walk, so the "2" in "Writer 2 Viewer" stays.
QString ComVantorel_FerloSoftwareIdentity::baseNameForName(const QString& name)
{
    qsizetype cursor = name.size();
    qsizetype kept = name.size();
    while (cursor > 0) {
        qsizetype separator = cursor - 1;
        while (separator >= 0 && name.at(separator).isLetterOrNumber())
            --separator;
        if (separator < 0)
            break; // the first word is never stripped
        const QString word = name.mid(separator + 1, cursor - separator - 1);
        cursor = separator;
        // Neighbouring separators, as in "Writer - 2", give an empty word; it is passed over
        // without moving kept.
        if (word.isEmpty())
            continue;
        if (!isStrippableWord(word))
            break;
        kept = separator;
    }
    if (kept == name.size())
        return name;
    // "Writer - 2" leaves kept at 8, just after the dash, and this loop takes it back to 6. If no
    // letter or digit remains, as for "-2", the whole name is returned instead of an empty one.
    while (kept > 0 && !name.at(kept - 1).isLetterOrNumber())
        --kept;
    return kept > 0 ? name.left(kept) : name;
}

// Any spelling of the AppImage suffix has the same length, so chopping the constant's size also
// suits "writer.appimage". Only one suffix is removed.
QString ComVantorel_FerloSoftwareIdentity::softwareStem(const QString& fileName)
{
    if (fileName.endsWith(desktopSuffix))
        return fileName.chopped(desktopSuffix.size());
    if (fileName.endsWith(appImageSuffix, Qt::CaseInsensitive))
        return fileName.chopped(appImageSuffix.size());
    return fileName;
}

ComVantorel_FerloSoftwareIdentity::Kind ComVantorel_FerloSoftwareIdentity::kindOfSoftware(const QString& pathOrName)
{
    const QString fileName = QFileInfo(pathOrName).fileName();
    if (!pathOrName.startsWith(QLatin1Char('/'))) {
        if (fileName.endsWith(desktopSuffix))
            return Kind::DesktopEntry;
        return fileName.endsWith(appImageSuffix, Qt::CaseInsensitive) ? Kind::AppImage : Kind::None;
    }
    const QFileInfo info(pathOrName);
    // Must come before the checks below, because isFile and isDir follow links: a link to an
    // AppImage would otherwise count as the AppImage itself.
    if (info.isSymLink())
        return Kind::None;
    if (info.isFile() && fileName.endsWith(desktopSuffix))
        return isApplicationEntryFile(pathOrName) ? Kind::DesktopEntry : Kind::None;
    if (info.isFile() && fileName.endsWith(appImageSuffix, Qt::CaseInsensitive))
        return Kind::AppImage;
    if (info.isDir()) {
        const QStringList files = desktopFilesAtTopOf(pathOrName);
        if (std::any_of(files.begin(), files.end(), [](const QString& f) { return isApplicationEntryFile(f); }))
            return Kind::ApplicationFolder;
    }
    return Kind::None;
}

// Each file is tested again while it is loaded, because a folder may also hold .desktop files that
// are not applications.
QList<platform::DesktopEntry> ComVantorel_FerloSoftwareIdentity::desktopEntriesOf(const QString& path)
{
    QList<platform::DesktopEntry> entries;
    const Kind kind = kindOfSoftware(path);
    const QStringList files = kind == Kind::DesktopEntry        ? QStringList{path}
                              : kind == Kind::ApplicationFolder ? desktopFilesAtTopOf(path)
                                                                : QStringList();
    for (const QString& file : files) {
        std::optional<platform::DesktopEntry> entry;
        if (isApplicationEntryFile(file, &entry))
            entries.append(*entry);
    }
    return entries;
}

// An id of "org.acme.Writer.flatpak.desktop" is cut to "org.acme.Writer.flatpak", then munged to
// "org.acme.Writer"; "firefox.desktop" ends as "".
QString ComVantorel_FerloSoftwareIdentity::identifierOfEntry(const platform::DesktopEntry& entry)
{
    const QString identifier = mungeIdentifier(softwareStem(entry.id()).trimmed());
    return isValidIdentifier(identifier) ? identifier : QString();
}

QStringList ComVantorel_FerloSoftwareIdentity::identifiersForSoftware(const QString& path)
{
    QStringList identifiers;
    for (const platform::DesktopEntry& entry : desktopEntriesOf(path))
        appendUnique(&identifiers, identifierOfEntry(entry));
    return identifiers;
}

QStringList ComVantorel_FerloSoftwareIdentity::namesForEntry(const platform::DesktopEntry& entry, const QString& mainName)
{
    QStringList candidates{entry.name(), softwareStem(entry.id()),
                           entry.keyFile().string(entryGroup, QStringLiteral("StartupWMClass"))};
    platform::Error error;
    // An Exec line that does not parse only costs the program name. The launcher test sees the
    // file name alone, so "/usr/bin/env" is recognised as "env".
    if (const std::optional<platform::DesktopExecLine> exec = platform::DesktopExecLine::parse(entry.exec(), &error)) {
        const QString program = QFileInfo(exec->program()).fileName();
        if (!isLauncherProgram(program))
            candidates.append(program);
    }
    QStringList names;
    for (const QString& candidate : candidates) {
        if (mainName.isEmpty() || candidate.startsWith(mainName, Qt::CaseInsensitive))
            appendUnique(&names, candidate.trimmed());
    }
    if (!mainName.isEmpty())
        return names;
    const QString identifier = identifierOfEntry(entry);
    const QString company = companyNameFromIdentifier(identifier);
    // Reached only without a main name. "Acme Writer" with the identifier "org.acme.Writer" adds
    // "Writer"; the last component is then the same word and is not added twice.
    if (!company.isEmpty() && entry.name().startsWith(company, Qt::CaseInsensitive)) {
        appendUnique(&names, entry.name().mid(company.size()).trimmed());
        appendUnique(&names, identifier.mid(identifier.lastIndexOf(QLatin1Char('.')) + 1));
    }
    return names;
}

QStringList ComVantorel_FerloSoftwareIdentity::namesForSoftware(const QString& path, const QString& mainName)
{
    QStringList names;
    const QString stem = softwareStem(QFileInfo(path).fileName());
    // Filters the names taken from the file name; namesForEntry does its own filtering, so its
    // results are appended directly.
    const auto keep = [&](const QString& name) {
        if (mainName.isEmpty() || name.startsWith(mainName, Qt::CaseInsensitive))
            appendUnique(&names, name);
    };
    switch (kindOfSoftware(path)) {
    case Kind::DesktopEntry:
        for (const platform::DesktopEntry& entry : desktopEntriesOf(path))
            for (const QString& name : namesForEntry(entry, mainName))
                appendUnique(&names, name);
        break;
    case Kind::AppImage: {
        keep(stem);
        // "Writer-2.1-x86_64" is "Writer": the name ends where a version begins.
        static const QRegularExpression version(QStringLiteral("[-_ ](v?\\d|x86|aarch64|arm|amd64|i[3-6]86)"));
        const qsizetype cut = stem.indexOf(version);
        // A match at 0 would leave an empty name. The pattern needs a separator before the
        // version, so "Writer2" stays whole.
        if (cut > 0)
            keep(stem.left(cut));
        break;
    }
    case Kind::ApplicationFolder: {
        keep(stem);
        const QList<platform::DesktopEntry> entries = desktopEntriesOf(path);
        const QString folderBase = baseNameForName(stem);
        const auto main = std::find_if(entries.begin(), entries.end(), [&](const platform::DesktopEntry& entry) {
            return entry.name().startsWith(folderBase, Qt::CaseInsensitive);
        });
        const qsizetype mainIndex = main == entries.end() ? 0 : main - entries.begin();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // An empty main name lets all names of the main entry in, while the others are held to
            // the folder's base name. In a folder "Writer 2" with a main entry "Writer", "Writer
            // Viewer" contributes its Name but "Acme Help" does not.
            const QString entryMain = i == mainIndex ? mainName : (mainName.isEmpty() ? folderBase : mainName);
            for (const QString& name : namesForEntry(entries.at(i), entryMain))
                appendUnique(&names, name);
        }
        break;
    }
    case Kind::None:
        break;
    }
    return names;
}
