#include "platform/text/ZipDocumentTextExtractor.h"

#include "platform/text/HtmlTextExtractor.h"
#include "platform/text/TextAccumulator.h"
#include "platform/text/TextExtractionError.h"
#include "platform/text/XmlTextCollector.h"
#include "platform/text/ZipArchiveReader.h"

#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace platform {

namespace {

using Entries = QList<ZipArchiveReader::Entry>;

XmlTextCollector::Rules wordprocessingRules()
{
    XmlTextCollector::Rules rules;
    rules.textElements = {QStringLiteral("t")};
    rules.lineElements = {QStringLiteral("p")};
    rules.breakElements = {QStringLiteral("br"), QStringLiteral("cr")};
    rules.tabElements = {QStringLiteral("tab")};
    // Paragraph and run properties hold tab stops, which are no tabs.
    rules.skippedElements = {QStringLiteral("pPr"), QStringLiteral("rPr")};
    return rules;
}

XmlTextCollector::Rules sharedStringRules()
{
    XmlTextCollector::Rules rules;
    rules.textElements = {QStringLiteral("t")};
    rules.lineElements = {QStringLiteral("si")};
    // Phonetic guides repeat the text they annotate.
    rules.skippedElements = {QStringLiteral("rPh")};
    return rules;
}

XmlTextCollector::Rules drawingRules()
{
    XmlTextCollector::Rules rules;
    rules.textElements = {QStringLiteral("t")};
    rules.lineElements = {QStringLiteral("p")};
    rules.breakElements = {QStringLiteral("br")};
    return rules;
}

XmlTextCollector::Rules openDocumentRules()
{
    XmlTextCollector::Rules rules;
    rules.textElements = {QStringLiteral("p"), QStringLiteral("h")};
    rules.lineElements = {QStringLiteral("p"), QStringLiteral("h")};
    rules.breakElements = {QStringLiteral("line-break")};
    rules.tabElements = {QStringLiteral("tab")};
    // Deleted text of tracked changes and comments are not the document's text.
    rules.skippedElements = {QStringLiteral("tracked-changes"), QStringLiteral("annotation")};
    rules.spaceElement = QStringLiteral("s");
    rules.spaceCountAttribute = QStringLiteral("c");
    rules.collapseWhiteSpace = true;
    return rules;
}

// Collects the parts named in `order` (missing ones are skipped) one after another.
bool collectParts(const ZipArchiveReader& reader, const QList<QByteArray>& order, const XmlTextCollector::Rules& rules,
                  TextAccumulator* out, Error* error)
{
    Entries entries;
    if (!reader.readEntries([&](const QByteArray& name) { return order.contains(name); }, &entries, error))
        return false;
    for (const QByteArray& name : order) {
        for (const ZipArchiveReader::Entry& entry : entries) {
            if (entry.name != name)
                continue;
            if (!XmlTextCollector::collect(entry.data, rules, out, error))
                return false;
            out->endLine();
        }
    }
    return true;
}

// Slides are named "ppt/slides/slideN.xml"; their order is N's, not the archive's.
QList<QByteArray> slidesInOrder(const QList<QByteArray>& names)
{
    const QByteArray prefix = "ppt/slides/slide";
    const QByteArray suffix = ".xml";
    QList<QPair<int, QByteArray>> slides;
    for (const QByteArray& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        bool ok = false;
        const int number = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&ok);
        if (ok)
            slides.append({number, name});
    }
    std::sort(slides.begin(), slides.end());
    QList<QByteArray> order;
    for (const auto& slide : slides)
        order.append(slide.second);
    return order;
}

bool isHtmlName(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower.endsWith(".xhtml") || lower.endsWith(".html") || lower.endsWith(".htm");
}

// Entry names of an archive are plain keys: "." and ".." are resolved as text,
// and ".." at the top stays at the top, since there is nothing above it to reach.
QByteArray resolveEntryName(const QByteArray& base, const QByteArray& relative)
{
    QList<QByteArray> parts;
    for (const QByteArray& part : (base + '/' + relative).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join('/');
}

QByteArray packagePath(const QByteArray& containerXml)
{
    QXmlStreamReader reader(containerXml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1StringView("rootfile"))
            return reader.attributes().value(QLatin1StringView("full-path")).toUtf8();
    }
    return {};
}

// The entry names of the package's reading order (its spine), resolved against the package's folder.
QList<QByteArray> spineOrder(const QByteArray& packageName, const QByteArray& packageXml)
{
    const qsizetype slash = packageName.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : packageName.left(slash);
    QHash<QString, QString> manifest;
    QStringList spine;
    QXmlStreamReader reader(packageXml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1StringView("item"))
            manifest.insert(attributes.value(QLatin1StringView("id")).toString(),
                            attributes.value(QLatin1StringView("href")).toString());
        else if (reader.name() == QLatin1StringView("itemref"))
            spine.append(attributes.value(QLatin1StringView("idref")).toString());
    }
    QList<QByteArray> order;
    for (const QString& id : spine) {
        QString href = manifest.value(id);
        href.truncate(href.indexOf(QLatin1Char('#')) < 0 ? href.size() : href.indexOf(QLatin1Char('#')));
        if (!href.isEmpty())
            order.append(resolveEntryName(folder, QUrl::fromPercentEncoding(href.toUtf8()).toUtf8()));
    }
    return order;
}

bool extractEpub(const ZipArchiveReader& reader, TextAccumulator* out, Error* error)
{
    Entries entries;
    const auto wanted = [](const QByteArray& name) {
        return name == "META-INF/container.xml" || name.toLower().endsWith(".opf") || isHtmlName(name);
    };
    if (!reader.readEntries(wanted, &entries, error))
        return false;
    QHash<QByteArray, QByteArray> byName;
    for (const ZipArchiveReader::Entry& entry : entries)
        byName.insert(entry.name, entry.data);
    const QByteArray package = packagePath(byName.value("META-INF/container.xml"));
    QList<QByteArray> order = spineOrder(package, byName.value(package));
    if (order.isEmpty()) {
        // Without a usable spine, the archive's own order is the best reading order there is.
        for (const ZipArchiveReader::Entry& entry : entries) {
            if (isHtmlName(entry.name))
                order.append(entry.name);
        }
    }
    for (const QByteArray& name : order) {
        const auto found = byName.constFind(name);
        if (found == byName.cend())
            continue;
        HtmlTextExtractor::extract(found.value(), out);
        out->endLine();
    }
    return true;
}

} // namespace

bool ZipDocumentTextExtractor::extract(QByteArrayView zip, const TextLimits& limits, TextAccumulator* out, Error* error)
{
    const ZipArchiveReader reader(zip, limits);
    QList<QByteArray> names;
    if (!reader.entryNames(&names, error))
        return false;
    if (names.contains("word/document.xml"))
        return collectParts(reader, {"word/document.xml"}, wordprocessingRules(), out, error);
    if (names.contains("xl/workbook.xml"))
        return collectParts(reader, {"xl/sharedStrings.xml"}, sharedStringRules(), out, error);
    if (names.contains("ppt/presentation.xml"))
        return collectParts(reader, slidesInOrder(names), drawingRules(), out, error);
    if (names.contains("META-INF/container.xml"))
        return extractEpub(reader, out, error);
    if (names.contains("content.xml"))
        return collectParts(reader, {"content.xml"}, openDocumentRules(), out, error);
    return fail(error, TextExtractionError::noText(QStringLiteral("The zip archive is not a document with text.")));
}

} // namespace platform
