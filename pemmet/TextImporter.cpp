#include "pemmet/TextImporter.h"

#include "pemmet/FileURL.h"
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
    if (!platform::TextExtractor().textContentOfFile(path, &text, nullptr))
        return std::nullopt;
    return text;
}
