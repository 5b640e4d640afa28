#include "platform/text/XmlTextCollector.h"

#include "platform/text/TextAccumulator.h"
#include "platform/text/TextExtractionError.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace platform {

namespace {

// A run of repeated spaces is bounded; a document asking for a million is hostile.
constexpr int mostSpaces = 1024;

void appendCollapsed(QStringView text, TextAccumulator* out)
{
    qsizetype pos = 0;
    while (pos < text.size() && !out->isFull()) {
        if (text[pos].isSpace()) {
            while (pos < text.size() && text[pos].isSpace())
                ++pos;
            if (out->lastChar() != QLatin1Char(' '))
                out->append(QLatin1Char(' '));
            continue;
        }
        const qsizetype start = pos;
        while (pos < text.size() && !text[pos].isSpace())
            ++pos;
        out->append(text.sliced(start, pos - start));
    }
}

int spaceCount(const QXmlStreamAttributes& attributes, const QString& countName)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == countName)
            return qBound(1, attribute.value().toInt(), mostSpaces);
    }
    return 1;
}

} // namespace

bool XmlTextCollector::collect(QByteArrayView xml, const Rules& rules, TextAccumulator* out, Error* error)
{
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), xml.size()));
    int insideText = 0;
    int insideSkipped = 0;
    while (!reader.atEnd() && !out->isFull()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            if (rules.skippedElements.contains(name))
                ++insideSkipped;
            if (insideSkipped > 0)
                break;
            if (rules.textElements.contains(name))
                ++insideText;
            if (rules.breakElements.contains(name))
                out->append(QLatin1Char('\n'));
            else if (rules.tabElements.contains(name))
                out->append(QLatin1Char('\t'));
            else if (!rules.spaceElement.isEmpty() && name == rules.spaceElement) {
                const int spaces = spaceCount(reader.attributes(), rules.spaceCountAttribute);
                out->append(QString(spaces, QLatin1Char(' ')));
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = reader.name().toString();
            if (rules.skippedElements.contains(name)) {
                --insideSkipped;
                break;
            }
            if (insideSkipped > 0)
                break;
            if (rules.textElements.contains(name))
                --insideText;
            if (rules.lineElements.contains(name))
                out->endLine();
            break;
        }
        case QXmlStreamReader::Characters:
            if (insideText > 0 && insideSkipped == 0) {
                if (rules.collapseWhiteSpace)
                    appendCollapsed(reader.text(), out);
                else
                    out->append(reader.text());
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() && !out->isFull())
        return fail(error, TextExtractionError::cannotRead(
                               QStringLiteral("The document's XML is damaged: %1").arg(reader.errorString())));
    return true;
}

} // namespace platform
