/*
 * Downloads an RSS feed, turns it into a list of items and picks the newest one that beats the
 * running version. The three steps are independent: fetch yields raw bytes, parse reads them, and
 * newestUpdate compares versions. fetch and parse report failure as an empty optional with the
 * reason in the error, so a caller can tell a bad feed from one that merely lists nothing. fetch
 * blocks until the transfer ends or times out, so it belongs on a worker thread.
 */
#include "helper/upkeep/FerloUpdateFeed.h"

#include "helper/upkeep/FerloVersionComparison.h"

#include <QXmlStreamReader>

#include <curl/curl.h>

#include <memory>

namespace {

const QString errorDomain = QStringLiteral("FerloUpdate");

// Gives each failure here the same domain and code; only the message tells them apart. Callers
// ignore the result and return an empty optional themselves.
bool refuse(platform::Error* error, const QString& message)
{
    return platform::fail(error, platform::Error{errorDomain, 1, message});
}

struct Download {
    QByteArray body;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* context)
{
    auto* download = static_cast<Download*>(context);
    const size_t bytes = size * count;
    // Tested before appending, so the body never grows past the limit; a feed of exactly
    // maxFeedBytes is still accepted.
    if (download->body.size() + qsizetype(bytes) > FerloUpdateFeed::maxFeedBytes) {
        download->tooLarge = true;
        return 0; // ends the transfer
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

// Applied both to the feed's own address and to the page link of each item.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

std::optional<QByteArray> FerloUpdateFeed::fetch(const QUrl& url, platform::Error* error)
{
    if (!isWebAddress(url)) {
        refuse(error, tr("The update feed address %1 is not an http or https address.")
                          .arg(url.toString()));
        return std::nullopt;
    }
    // The deleter frees the handle on each of the early returns below.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        refuse(error, tr("Could not set up the update check."));
        return std::nullopt;
    }
    const QByteArray address = url.toEncoded();
    const bool secure = url.scheme() == QLatin1String("https");
    // curl is given pointers to these two, not copies, so both must outlive the transfer.
    Download download;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // A plain-HTTP answer can be forged on the way, so its redirects are
    // never followed; an https feed may move within https only.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, secure ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // This limit works from the size the server announces; collect applies the same one to the
    // bytes that actually arrive.
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxFeedBytes));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, long(timeoutSeconds));
    // Keeps curl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &download);
    const CURLcode result = curl_easy_perform(curl.get());
    // Tested before the general failure, because a transfer stopped by collect ends as a write
    // error whose message would hide the real cause.
    if (download.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        refuse(error, tr("The update feed at %1 is larger than %2 bytes; it was not read.")
                          .arg(url.toString())
                          .arg(maxFeedBytes));
        return std::nullopt;
    }
    if (result != CURLE_OK) {
        refuse(error, tr("Could not fetch the update feed at %1: %2")
                          .arg(url.toString(), QString::fromUtf8(message[0] ? message : curl_easy_strerror(result))));
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // With redirects off, a plain-HTTP redirect completes as a normal transfer and is caught here.
    // The target is null when the answer names none.
    if (status >= 300 && status < 400) {
        const char* location = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
        refuse(error, tr("The update feed at %1 redirects to %2; the redirect was not followed.")
                          .arg(url.toString(), QString::fromUtf8(location ? location : "another address")));
        return std::nullopt;
    }
    if (status != 200) {
        refuse(error, tr("The update feed at %1 answered HTTP status %2.").arg(url.toString()).arg(status));
        return std::nullopt;
    }
    return download.body;
}

// Walks the XML as a small state machine: inChannel turns on at the channel element, item holds
// the entry being read, and field names the child whose text comes next.
std::optional<QList<FerloUpdateFeed::Item>> FerloUpdateFeed::parse(const QByteArray& xml, platform::Error* error)
{
    QXmlStreamReader reader(xml);
    QList<Item> items;
    bool inChannel = false;
    std::optional<Item> item;
    QString field;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Refused before any element is read, so entities declared there are never expanded.
        if (token == QXmlStreamReader::DTD) {
            refuse(error, tr("The update feed declares a document type; it was not read."));
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            // This is the local name without its prefix, so a namespaced version element counts as
            // "version".
            const QStringView name = reader.name();
            if (!inChannel && name == QLatin1String("channel"))
                inChannel = true;
            else if (inChannel && name == QLatin1String("item"))
                item.emplace();
            else if (item && (name == QLatin1String("title") || name == QLatin1String("version") ||
                              name == QLatin1String("link")))
                field = name.toString();
            else if (!inChannel && name != QLatin1String("rss")) {
                // Before the channel only the rss element is accepted; inside it, unknown elements
                // are passed over.
                refuse(error, tr("The update feed is not an RSS channel (found <%1>).").arg(name));
                return std::nullopt;
            }
        } else if (token == QXmlStreamReader::Characters && item && !field.isEmpty()) {
            // Text may arrive in pieces, so titles and versions accumulate: "1." followed by "2"
            // gives "1.2".
            const QString text = reader.text().toString().trimmed();
            if (field == QLatin1String("title"))
                item->title += text;
            else if (field == QLatin1String("version"))
                item->version += text;
            else
                item->page = QUrl(text, QUrl::StrictMode);
        } else if (token == QXmlStreamReader::EndElement) {
            // Cleared at each end tag, so whitespace between elements is not taken for a field's
            // text.
            field.clear();
            if (item && reader.name() == QLatin1String("item")) {
                // An entry without a version or a web link is dropped without failing the feed; a
                // missing title is tolerated.
                if (!item->version.isEmpty() && isWebAddress(item->page))
                    items.append(*item);
                item.reset();
            }
        }
    }
    // The loop also ends on a syntax error, so items gathered before it are discarded here.
    if (reader.hasError()) {
        refuse(error, tr("The update feed is malformed (line %1): %2")
                          .arg(reader.lineNumber())
                          .arg(reader.errorString()));
        return std::nullopt;
    }
    // Catches a well-formed document that has no channel. A channel without items passes and gives
    // an empty list.
    if (!inChannel) {
        refuse(error, tr("The update feed is not an RSS channel."));
        return std::nullopt;
    }
    return items;
}

std::optional<FerloUpdateFeed::Item> FerloUpdateFeed::newestUpdate(const QList<Item>& items,
                                                                   const QString& currentVersion)
{
    std::optional<Item> newest;
    for (const Item& item : items) {
        // The bar starts at the running version and rises with each better item. From 2.0, the
        // items 1.9, 2.1 and 2.3 select 2.1 and then 2.3. Feed order does not matter, except that
        // the first of two equal versions is kept.
        const QString& best = newest ? newest->version : currentVersion;
        if (ComVantorel_FerloVersionComparison::compareVersion(item.version, best) > 0)
            newest = item;
    }
    return newest;
}
