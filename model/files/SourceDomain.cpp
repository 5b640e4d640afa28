#include "model/files/SourceDomain.h"

#include <QUrl>

#include <libpsl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// The list compiled into libpsl, else the system's copy of it; null when
// neither can be had, and then every host is answered whole.
const psl_ctx_t* suffixList()
{
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* builtIn = psl_builtin();
        return builtIn ? builtIn : psl_latest(nullptr);
    }();
    return list;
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
    const psl_ctx_t* list = suffixList();
    const QByteArray utf8 = host.toUtf8();
    const char* registrable = list ? psl_registrable_domain(list, utf8.constData()) : nullptr;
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
