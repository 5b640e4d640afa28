#include "pemmet/FileURL.h"

#include "pemmet/PathHelpers.h"

std::optional<QString> ComVantorel_PemmetFileURL::localPath(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return std::nullopt;
    return pemmetStandardizedPath(path);
}

std::optional<QString> ComVantorel_PemmetFileURL::localPath(const QString& text)
{
    if (!looksLikeFileURL(text))
        return std::nullopt;
    return localPath(QUrl(text));
}

bool ComVantorel_PemmetFileURL::looksLikeFileURL(const QString& text)
{
    return text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}
