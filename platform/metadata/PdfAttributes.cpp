#include "platform/metadata/PdfAttributes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/MetadataValues.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <QRegularExpression>

#include <climits>
#include <memory>
#include <optional>

namespace platform {

namespace {

void ignorePopplerMessage(const std::string&, void*)
{
}

// poppler tells standard error about every damaged object it meets; a
// damaged document is an expected input here.
void preparePoppler()
{
    static const bool prepared = [] {
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        return true;
    }();
    Q_UNUSED(prepared);
}

QString text(const poppler::ustring& string)
{
    const poppler::byte_array utf8 = string.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void setDate(Dictionary* values, const QString& name, time_t time)
{
    if (time != time_t(-1))
        values->setValue(name, Date::fromUnixTime(double(time)));
}

void readPages(const poppler::document& document, Dictionary* values)
{
    const int pages = document.pages();
    if (pages <= 0)
        return;
    values->setValue(QStringLiteral("kMDItemNumberOfPages"), qint64(pages));
    const std::unique_ptr<poppler::page> first(document.create_page(0));
    if (!first)
        return;
    const poppler::rectf box = first->page_rect(poppler::media_box);
    if (box.width() > 0 && box.height() > 0) {
        values->setValue(QStringLiteral("kMDItemPageWidth"), box.width());
        values->setValue(QStringLiteral("kMDItemPageHeight"), box.height());
    }
}

void readInfo(const poppler::document& document, Dictionary* values)
{
    MetadataValues::setText(values, QStringLiteral("kMDItemTitle"), text(document.get_title()));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemAuthors"), {text(document.get_author())});
    MetadataValues::setText(values, QStringLiteral("kMDItemDescription"), text(document.get_subject()));
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemKeywords"),
                             text(document.get_keywords()).split(separators));
    MetadataValues::setText(values, QStringLiteral("kMDItemCreator"), text(document.get_creator()));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemEncodingApplications"), {text(document.get_producer())});
    setDate(values, QStringLiteral("kMDItemContentCreationDate"), document.get_creation_date_t());
    setDate(values, QStringLiteral("kMDItemContentModificationDate"), document.get_modification_date_t());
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
    preparePoppler();
    const std::optional<QByteArray> bytes = file.readAll(qMin<qint64>(maxWholeFileBytes, INT_MAX), nullptr);
    if (!bytes)
        return;
    Dictionary found;
    try {
        // poppler keeps pointing into the bytes: they outlive the document.
        const std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes->constData(), int(bytes->size())));
        if (!document)
            return;
        int major = 0;
        int minor = 0;
        document->get_pdf_version(&major, &minor);
        if (major > 0)
            found.setValue(QStringLiteral("kMDItemVersion"), QStringLiteral("%1.%2").arg(major).arg(minor));
        found.setValue(QStringLiteral("kMDItemSecurityMethod"),
                       document->is_encrypted() ? QStringLiteral("Password Encrypted") : QStringLiteral("None"));
        if (!document->is_locked()) {
            readPages(*document, &found);
            readInfo(*document, &found);
        }
    } catch (...) {
        return;
    }
    for (const auto& [name, value] : found)
        values->setValue(name, value);
}

} // namespace platform
