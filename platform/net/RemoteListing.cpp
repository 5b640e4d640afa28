/*
 * Turns the text of MLSD, LIST and WebDAV PROPFIND answers into lists of RemoteItem. Each reader
 * picks a name and its flags out of its own format and passes them to appendItem, which decides
 * whether the name may stand and builds the item's URL from the listed folder. Nothing is kept
 * between calls. The two line readers skip lines they cannot use and always give a list, so an
 * empty text reads as an empty folder; the WebDAV reader can fail, and then gives no entries at
 * all.
 */
#include "platform/net/RemoteListing.h"

#include "platform/net/RemoteUrl.h"

#include <QXmlStreamReader>

namespace platform {

// Answers false for a name it drops, so one bad entry does not fail the whole listing. The link
// flag wins over the folder flag: a link is stored with isDirectory false and its URL gets no
// closing "/".
bool RemoteListing::appendItem(QList<RemoteItem>& items, const QUrl& folder, const QString& name, bool isDirectory,
                               bool isSymbolicLink)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return false;
    items.append({remoteChildUrl(folder, name, isDirectory && !isSymbolicLink), isDirectory && !isSymbolicLink,
                  isSymbolicLink});
    return true;
}

std::optional<QList<RemoteItem>> RemoteListing::fromMachineListing(const QByteArray& text, const QUrl& folder)
{
    QList<RemoteItem> items;
    for (QByteArray line : text.split('\n')) {
        // Only one closing CR is cut, so spaces that end a name survive. A blank line is emptied
        // first: two spaces would otherwise list an item named " ".
        line = line.trimmed().isEmpty() ? QByteArray() : (line.endsWith('\r') ? line.chopped(1) : line);
        // The first space ends the facts and the rest is the name, spaces included:
        // "type=file;size=3; a b.txt" names "a b.txt".
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        QString type;
        for (const QByteArray& fact : line.left(space).split(';')) {
            const qsizetype equals = fact.indexOf('=');
            if (equals > 0 && fact.left(equals).toLower() == "type")
                type = QString::fromUtf8(fact.mid(equals + 1)).toLower();
        }
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
            continue;
        // A link's type holds a second "=" and may go on with its target, as in
        // "OS.unix=slink:/x", hence the cut at the first "=" above and the prefix test here.
        const bool link = type.startsWith(QLatin1String("os.unix=symlink")) || type.startsWith(QLatin1String("os.unix=slink"));
        appendItem(items, folder, QString::fromUtf8(line.mid(space + 1)), type == QLatin1String("dir"), link);
    }
    return items;
}

std::optional<QList<RemoteItem>> RemoteListing::fromLongListing(const QByteArray& text, const QUrl& folder)
{
    QList<RemoteItem> items;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith("total "))
            continue;
        // Eight fields come before the name: mode, links, owner, group, size, month, day, time or year.
        qsizetype at = 0;
        // Leaves `at` on the single space before the name, so further spaces belong to the name. A
        // line with fewer than eight fields runs to its end and is skipped below.
        for (int field = 0; field < 8 && at < line.size(); ++field) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            while (at < line.size() && line[at] != ' ')
                ++at;
        }
        if (at + 1 >= line.size())
            continue;
        QString name = QString::fromUtf8(line.mid(at + 1));
        const bool link = line.startsWith('l');
        if (link && name.contains(QLatin1String(" -> ")))
            name = name.section(QLatin1String(" -> "), 0, 0);
        appendItem(items, folder, name, line.startsWith('d'), link);
    }
    return items;
}

std::optional<QList<RemoteItem>> RemoteListing::fromMultistatus(const QByteArray& xml, const QUrl& folder, Error* error)
{
    const QString davNamespace = QStringLiteral("DAV:");
    const QString ownPath = remotePath(remoteUrlAsFolder(folder, true));
    QList<RemoteItem> items;
    QXmlStreamReader reader(xml);
    QString href;
    bool collection = false;
    bool sawMultistatus = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.namespaceUri() != davNamespace)
            continue;
        const auto name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("multistatus"))
                sawMultistatus = true;
            else if (name == QLatin1String("response"))
                href.clear(), collection = false;
            else if (name == QLatin1String("href"))
                href = reader.readElementText();
            else if (name == QLatin1String("collection"))
                collection = true;
        } else if (reader.isEndElement() && name == QLatin1String("response")) {
            // An href may be a full URL or only a path; resolving it against the folder handles
            // both. Only the name is taken from the result: the item's scheme, host and port come
            // from `folder`.
            const QUrl entry = folder.resolved(QUrl(href));
            if (remotePath(remoteUrlAsFolder(entry, true)) == ownPath)
                continue;
            if (remoteParentUrl(entry).path(QUrl::FullyDecoded) != ownPath)
                continue; // not a child of the listed folder
            appendItem(items, folder, remoteItemName(entry), collection, false);
        }
    }
    // XML that breaks off midway discards the entries read so far, so a partial listing is not
    // mistaken for a whole one. A multistatus without responses is a valid, empty list.
    if (reader.hasError() || !sawMultistatus) {
        fail(error, {remoteFileErrorDomain, remoteBadListingCode,
                     QStringLiteral("The WebDAV listing of %1 cannot be read: %2")
                         .arg(folder.toDisplayString(), reader.hasError() ? reader.errorString()
                                                                          : QStringLiteral("no multistatus answer"))});
        return std::nullopt;
    }
    return items;
}

} // namespace platform
