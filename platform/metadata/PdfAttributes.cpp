#include "platform/metadata/PdfAttributes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/MetadataValues.h"

#include "platform/pdf/PdfLibrary.h"

#include <QRegularExpression>

#include <climits>
#include <optional>

namespace platform {

namespace {

void setDate(Dictionary* values, const QString& name, qint64 seconds)
{
    if (seconds != -1)
        values->setValue(name, Date::fromUnixTime(double(seconds)));
}

void readPages(const PdfBackend::Facts& facts, Dictionary* values)
{
    if (facts.pages <= 0)
        return;
    values->setValue(QStringLiteral("kMDItemNumberOfPages"), qint64(facts.pages));
    if (facts.pageWidth > 0 && facts.pageHeight > 0) {
        values->setValue(QStringLiteral("kMDItemPageWidth"), facts.pageWidth);
        values->setValue(QStringLiteral("kMDItemPageHeight"), facts.pageHeight);
    }
}

void readInfo(const PdfBackend::Facts& facts, Dictionary* values)
{
    MetadataValues::setText(values, QStringLiteral("kMDItemTitle"), facts.title);
    MetadataValues::setTexts(values, QStringLiteral("kMDItemAuthors"), {facts.author});
    MetadataValues::setText(values, QStringLiteral("kMDItemDescription"), facts.subject);
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemKeywords"), facts.keywords.split(separators));
    MetadataValues::setText(values, QStringLiteral("kMDItemCreator"), facts.creator);
    MetadataValues::setTexts(values, QStringLiteral("kMDItemEncodingApplications"), {facts.producer});
    setDate(values, QStringLiteral("kMDItemContentCreationDate"), facts.created);
    setDate(values, QStringLiteral("kMDItemContentModificationDate"), facts.modified);
}

} // namespace

const QStringList& PdfAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemVersion"),         QStringLiteral("kMDItemSecurityMethod"),
        QStringLiteral("kMDItemNumberOfPages"),   QStringLiteral("kMDItemPageWidth"),
        QStringLiteral("kMDItemPageHeight"),      QStringLiteral("kMDItemTitle"),
        QStringLiteral("kMDItemAuthors"),         QStringLiteral("kMDItemDescription"),
        QStringLiteral("kMDItemKeywords"),        QStringLiteral("kMDItemCreator"),
        QStringLiteral("kMDItemEncodingApplications"), QStringLiteral("kMDItemContentCreationDate"),
        QStringLiteral("kMDItemContentModificationDate"),
    };
    return names;
}

void PdfAttributes::read(const ContentFile& file, qint64 maxWholeFileBytes, Dictionary* values)
{
    const PdfBackend* backend = PdfLibrary::backend(nullptr);
    if (!backend)
        return;
    const std::optional<QByteArray> bytes = file.readAll(qMin<qint64>(maxWholeFileBytes, INT_MAX), nullptr);
    if (!bytes)
        return;
    PdfBackend::Facts facts;
    if (backend->readFacts(*bytes, &facts) != PdfBackend::Opening::Opened)
        return;
    Dictionary found;
    if (facts.majorVersion > 0)
        found.setValue(QStringLiteral("kMDItemVersion"),
                       QStringLiteral("%1.%2").arg(facts.majorVersion).arg(facts.minorVersion));
    found.setValue(QStringLiteral("kMDItemSecurityMethod"),
                   facts.encrypted ? QStringLiteral("Password Encrypted") : QStringLiteral("None"));
    if (!facts.locked) {
        readPages(facts, &found);
        readInfo(facts, &found);
    }
    for (const auto& [name, value] : found)
        values->setValue(name, value);
}

} // namespace platform
