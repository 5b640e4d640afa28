#include "pemmet/TextImporter.h"

#include "pemmet/FileURL.h"
#include "pemmet/Logging.h"
#include "platform/text/TextExtractor.h"

#include <QDir>

std::optional<QString> ComVantorel_PemmetTextImporter::textContentOfFileAtURL(const QUrl& url)
{
    const std::optional<QString> path = ComVantorel_PemmetFileURL::localPath(url);
    return path ? textContentOfFile(*path) : std::nullopt;
}

std::optional<QString> ComVantorel_PemmetTextImporter::textContentOfFileAtURL(const QString& pathOrFileURL)
{
    if (ComVantorel_PemmetFileURL::looksLikeFileURL(pathOrFileURL)) {
        const std::optional<QString> path = ComVantorel_PemmetFileURL::localPath(pathOrFileURL);
        return path ? textContentOfFile(*path) : std::nullopt;
    }
    if (pathOrFileURL.isEmpty() || pathOrFileURL.contains(QChar(0)))
        return std::nullopt;
    return textContentOfFile(QDir::cleanPath(QDir::current().absoluteFilePath(pathOrFileURL)));
}

std::optional<QString> ComVantorel_PemmetTextImporter::textContentOfFile(const QString& path)
{
    QString text;
    platform::Error error;
    if (!platform::TextExtractor().textContentOfFile(path, &text, &error)) {
        // A file without text is no news; one whose text could not be read
        // would otherwise fail every text condition without a word.
        if (platform::TextExtractionError::isCannotRead(error))
            PemmetLog(QStringLiteral("Could not read the text of %1: %2").arg(path, error.description));
        return std::nullopt;
    }
    return text;
}
