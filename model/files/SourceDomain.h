#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where a download came from, as the source-domain attributes of a file read
// it: from the file's list of source addresses (the download's own address
// chain, then the page that offered it; or a mail attachment's sender,
// subject and message) down to the registrable domain of the source's host.
//
// Registrable domains come from the Public Suffix List built into libpsl
// (with the system's copy of the list as a fallback), never from the
// network: asking name servers would make every rule evaluation wait on DNS
// and give answers that change with the resolver. The list says that
// "example.co.uk" is what one can register below "co.uk", which is the
// question the rules ask.
//
// Host names are compared and answered in lower case and, for
// internationalised names, in their Unicode form whatever form the address
// used ("xn--bcher-kva.de" and "BÜCHER.de" are both "bücher.de"), so that a
// rule's domain matches however the address was written.
//
// Every function is pure and thread-safe.
class ComVantorel_FerloSourceDomain {
public:
    ComVantorel_FerloSourceDomain() = delete;

    // True when `text` read as an address has no host and `text` holds an
    // "@": a mail sender ("Ann <ann@example.com>", "mailto:ann@example.com"),
    // not a web address with a user name in it.
    static bool isEmail(const QString& text);

    // The domain `text` names: the host of `text` read as an address; else,
    // when it holds an "@", everything after the first "@" without one final
    // ">"; else none. Hosts are answered as described above.
    static std::optional<QString> domain(const QString& text);

    // The last non-empty entry of `sources`, searching from the end; "" when
    // there is none. The page a download was offered on comes last.
    static QString source(const QStringList& sources);

    // The source domain of a file: an entry of `sources` that is a mail
    // sender (isEmail), as it stands; otherwise the domain of source(); none
    // when neither gives one.
    static std::optional<QString> sourceDomain(const QStringList& sources);

    // The registrable domain of `domain`: "www.example.co.uk" gives
    // "example.co.uk". Answered unchanged: "" and any text that is no host
    // name (a mail sender with spaces and brackets). Answered whole, in
    // lower case: an IP address, and a host that is a public suffix itself
    // or lies under no known suffix ("co.uk", "localhost").
    static QString registrableDomain(const QString& domain);

    // `domain` up to its first "." (all of it without one): the core word of
    // a registrable domain, "example" for "example.co.uk".
    static QString coreDomain(const QString& domain);

private:
    static QString normalizedHost(const QString& host);
    static bool isHostName(const QString& text);
    static bool isIpAddress(const QString& text);
};
