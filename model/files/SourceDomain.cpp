#include "model/files/SourceDomain.h"

#include "platform/core/LazyLibrary.h"

#include <QUrl>

#include <libpsl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// libpsl, opened the first time a registrable domain is asked for instead
// of at every start of the programs (with libidn2 and libunistring behind it).
// Its list is the one compiled into libpsl, else the system's copy of it;
// null when neither can be had (or libpsl cannot be opened), and then every
// host is answered whole.
struct SuffixList {
    platform::LazyLibrary library{"libpsl.so.5"};
    decltype(&psl_registrable_domain) registrableDomain = nullptr;
    const psl_ctx_t* list = nullptr;

    SuffixList()
    {
        decltype(&psl_builtin) builtIn = nullptr;
        decltype(&psl_latest) latest = nullptr;
        if (!library.resolve("psl_builtin", &builtIn) || !library.resolve("psl_latest", &latest)
            || !library.resolve("psl_registrable_domain", &registrableDomain))
            return;
        const psl_ctx_t* compiled = builtIn();
        list = compiled ? compiled : latest(nullptr);
    }
};

const SuffixList& suffixList()
{
    static const SuffixList shared;
    return shared;
}

} // namespace

bool ComVantorel_FerloSourceDomain::isEmail(const QString& text)
{
    return QUrl(text).host().isEmpty() && text.contains(QLatin1Char('@'));
}

std::optional<QString> ComVantorel_FerloSourceDomain::domain(const QString& text)
{
    const QUrl url(text);
    if (url.isValid() && !url.host().isEmpty())
        return normalizedHost(url.host());
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    QString rest = text.mid(at + 1);
    if (rest.endsWith(QLatin1Char('>')))
        rest.chop(1);
    return rest;
}

QString ComVantorel_FerloSourceDomain::source(const QStringList& sources)
{
    for (qsizetype i = sources.size() - 1; i >= 0; --i) {
        if (!sources.at(i).isEmpty())
            return sources.at(i);
    }
    return QString();
}

std::optional<QString> ComVantorel_FerloSourceDomain::sourceDomain(const QStringList& sources)
{
    for (const QString& entry : sources) {
        if (isEmail(entry))
            return entry;
    }
    return domain(source(sources));
}

QString ComVantorel_FerloSourceDomain::registrableDomain(const QString& domain)
{
    if (domain.isEmpty() || !isHostName(domain))
        return domain;
    const QString host = normalizedHost(domain);
    if (isIpAddress(host))
        return host;
    const SuffixList& suffixes = suffixList();
    const QByteArray utf8 = host.toUtf8();
    const char* registrable = suffixes.list ? suffixes.registrableDomain(suffixes.list, utf8.constData()) : nullptr;
    // psl answers a pointer into the text it was given.
    return registrable ? QString::fromUtf8(registrable) : host;
}

QString ComVantorel_FerloSourceDomain::coreDomain(const QString& domain)
{
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot < 0 ? domain : domain.left(dot);
}

QString ComVantorel_FerloSourceDomain::normalizedHost(const QString& host)
{
    // Through the ASCII form and back, so that both spellings of an
    // internationalised name meet in one; the round trip lower-cases too.
    const QString unicode = QUrl::fromAce(QUrl::toAce(host), QUrl::IgnoreIDNWhitelist);
    return unicode.isEmpty() ? host.toLower() : unicode;
}

bool ComVantorel_FerloSourceDomain::isHostName(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != QLatin1Char('-') && c != QLatin1Char('.')
            && c != QLatin1Char('_') && c != QLatin1Char(':') && c != QLatin1Char('[') && c != QLatin1Char(']'))
            return false;
    }
    return true;
}

bool ComVantorel_FerloSourceDomain::isIpAddress(const QString& text)
{
    QString bare = text;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QByteArray latin = bare.toLatin1();
    in6_addr address;
    return ::inet_pton(AF_INET, latin.constData(), &address) == 1
        || ::inet_pton(AF_INET6, latin.constData(), &address) == 1;
}
