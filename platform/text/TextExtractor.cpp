#include "platform/text/TextExtractor.h"

#include "platform/text/CharsetDecoder.h"
#include "platform/text/HtmlTextExtractor.h"
#include "platform/text/PdfTextExtractor.h"
#include "platform/text/RtfTextExtractor.h"
#include "platform/text/TextAccumulator.h"
#include "platform/text/ZipArchiveReader.h"
#include "platform/text/ZipDocumentTextExtractor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Enough to tell every format apart, and the sample for telling text from binary.
constexpr qsizetype headBytes = 8 * 1024;
constexpr qsizetype readChunk = 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The caller saves errno before building `what`, which may change it.
Error readError(int errorNumber, const QString& what)
{
    return TextExtractionError::cannotRead(posixError(errorNumber, what).description);
}

// Appends up to `limit` bytes in all to `data`; stops early at the end of the file.
bool readUpTo(int fd, qint64 limit, QByteArray* data, const QString& path, Error* error)
{
    while (data->size() < limit) {
        const qsizetype at = data->size();
        const qsizetype want = qsizetype(qMin<qint64>(readChunk, limit - at));
        data->resize(at + want);
        const ssize_t got = ::read(fd, data->data() + at, std::size_t(want));
        if (got < 0 && errno == EINTR) {
            data->resize(at);
            continue;
        }
        if (got < 0) {
            const int err = errno;
            data->resize(at);
            return fail(error, readError(err, QStringLiteral("Could not read “%1”").arg(path)));
        }
        data->resize(at + got);
        if (got == 0)
            break;
    }
    return true;
}

bool isHtmlExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1StringView("html") || suffix == QLatin1StringView("htm") || suffix == QLatin1StringView("xhtml")
        || suffix == QLatin1StringView("xht") || suffix == QLatin1StringView("shtml");
}

} // namespace

bool TextExtractor::textContentOfFile(const QString& path, QString* text, Error* error) const
{
    // Non-blocking, so that a FIFO or a device named like a document cannot
    // make the open wait forever; regular files ignore the flag.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        return fail(error, readError(err, QStringLiteral("Could not open “%1”").arg(path)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        const int err = errno;
        return fail(error, readError(err, QStringLiteral("Could not examine “%1”").arg(path)));
    }
    if (S_ISDIR(status.st_mode))
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("“%1” is a folder.").arg(path)));
    if (!S_ISREG(status.st_mode))
        return fail(error, TextExtractionError::cannotRead(QStringLiteral("“%1” is not a regular file.").arg(path)));
    if (status.st_size == 0)
        return fail(error, TextExtractionError::noText(QStringLiteral("“%1” is empty.").arg(path)));

    QByteArray data;
    if (!readUpTo(fd.get(), headBytes, &data, path, error))
        return false;
    const Format format = formatOf(data, path);
    if (format == Format::Binary)
        return fail(error, TextExtractionError::noText(QStringLiteral("“%1” holds no text.").arg(path)));
    if (mustBeWhole(format) && status.st_size > limits_.maxFileBytes)
        return fail(error, TextExtractionError::cannotRead(
                               QStringLiteral("“%1” is larger than %2 bytes.").arg(path).arg(limits_.maxFileBytes)));
    // The size may have changed since fstat; the read itself is what is bounded.
    if (!readUpTo(fd.get(), readLimit(format) + (mustBeWhole(format) ? 1 : 0), &data, path, error))
        return false;
    if (mustBeWhole(format) && data.size() > limits_.maxFileBytes)
        return fail(error, TextExtractionError::cannotRead(
                               QStringLiteral("“%1” is larger than %2 bytes.").arg(path).arg(limits_.maxFileBytes)));
    if (!mustBeWhole(format) && data.size() > readLimit(format))
        data.truncate(qsizetype(readLimit(format)));
    return extract(format, data, text, error);
}

TextExtractor::Format TextExtractor::formatOf(QByteArrayView head, const QString& fileName)
{
    if (PdfTextExtractor::looksLikePdf(head))
        return Format::Pdf;
    if (ZipArchiveReader::looksLikeZip(head))
        return Format::Zip;
    if (RtfTextExtractor::looksLikeRtf(head))
        return Format::Rtf;
    if (CharsetDecoder::looksBinary(head))
        return Format::Binary;
    if (isHtmlExtension(fileName) || HtmlTextExtractor::looksLikeHtml(head))
        return Format::Html;
    return Format::PlainText;
}

qint64 TextExtractor::readLimit(Format format) const
{
    return format == Format::Html || format == Format::PlainText ? limits_.maxTextBytes : limits_.maxFileBytes;
}

bool TextExtractor::extract(Format format, const QByteArray& data, QString* text, Error* error) const
{
    TextAccumulator out(limits_.maxOutputChars);
    switch (format) {
    case Format::Pdf:
        if (!PdfTextExtractor::extract(data, &out, error))
            return false;
        break;
    case Format::Zip:
        if (!ZipDocumentTextExtractor::extract(data, limits_, &out, error))
            return false;
        break;
    case Format::Rtf:
        RtfTextExtractor::extract(data, &out);
        break;
    case Format::Html:
        HtmlTextExtractor::extract(data, &out);
        break;
    case Format::PlainText:
        out.append(CharsetDecoder::decode(data));
        break;
    case Format::Binary:
        return fail(error, TextExtractionError::noText(QStringLiteral("The file holds no text.")));
    }
    *text = out.take();
    return true;
}

} // namespace platform
