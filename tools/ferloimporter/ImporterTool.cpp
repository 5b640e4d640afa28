#include "tools/ferloimporter/ImporterTool.h"

#include "platform/text/PdfPageRenderer.h"
#include "platform/text/TextExtractor.h"
#include "tools/ferloimporter/OutputWriter.h"
#include "tools/ferloimporter/ProcessLimits.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int ImporterTool::run(int argc, char** argv)
{
    // A vanished reader or a full file must turn into an error we report, not a
    // signal the caller would take for a crash.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    ProcessLimits::apply();

    if (argc == 3 && std::strcmp(argv[1], "--first-page") == 0)
        return renderFirstPage(argv[2]);
    if (argc != 2) {
        std::puts("Usage: ferloimporter <path>");
        return Usage;
    }

    const QByteArray rawPath(argv[1]);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString path = decoder(rawPath);
    if (decoder.hasError()) {
        // The raw bytes, as they came; standard error is bytes, not text.
        std::fprintf(stderr, "ferloimporter: Could not get path: %s\n", argv[1]);
        return BadPath;
    }

    if (path.isEmpty()) {
        log(QStringLiteral("Could not get URL for path: %1").arg(path));
        return NoUrl;
    }
    const QString absolutePath = QDir::current().absoluteFilePath(path);
    const QUrl url = QUrl::fromLocalFile(absolutePath);
    if (!url.isValid()) {
        log(QStringLiteral("Could not get URL for path: %1").arg(path));
        return NoUrl;
    }

    QString text;
    platform::Error error;
    if (!platform::TextExtractor().textContentOfFile(absolutePath, &text, &error)) {
        log(QStringLiteral("Could not get text content of file: %1").arg(url.toString(QUrl::FullyEncoded)));
        log(error.description);
        return NoText;
    }

    int writeError = 0;
    if (!OutputWriter::writeAll(STDOUT_FILENO, text.toUtf8(), &writeError)) {
        log(QStringLiteral("Could not write the text to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(writeError))));
        return NoText;
    }
    return Success;
}

int ImporterTool::renderFirstPage(const char* rawPath)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString path = decoder(QByteArray(rawPath));
    if (decoder.hasError())
        return BadPath;
    if (path.isEmpty())
        return NoUrl;
    QFile file(QDir::current().absoluteFilePath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxDocumentBytes) {
        log(QStringLiteral("Could not read the document: %1").arg(path));
        return NoText;
    }
    const QByteArray document = file.read(maxDocumentBytes);
    QByteArray picture;
    platform::Error error;
    if (!platform::PdfPageRenderer::renderFirstPage(document, platform::PdfPageRenderer::maxSide, &picture, &error)) {
        log(error.description);
        return NoText;
    }
    int writeError = 0;
    if (!OutputWriter::writeAll(STDOUT_FILENO, picture, &writeError)) {
        log(QStringLiteral("Could not write the page to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(writeError))));
        return NoText;
    }
    return Success;
}

void ImporterTool::log(const QString& message)
{
    const QByteArray line = "ferloimporter: " + message.toUtf8() + '\n';
    int ignored = 0;
    OutputWriter::writeAll(STDERR_FILENO, line, &ignored);
}
