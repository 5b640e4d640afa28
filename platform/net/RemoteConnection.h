#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace platform {

// What answers a server's request for credentials: the account, and either a
// password or an SSH private key file with its passphrase.
struct RemoteCredential {
    QString user;
    QString password;       // the password, or the private key's passphrase
    QString privateKeyPath; // empty for password authentication
};

// How connections are made and checked. Servers are always authenticated:
// TLS certificates are verified against the system's authorities (or the
// given file of them) and SSH host keys against a known-hosts file; a server
// that fails the check is refused, whatever else is set.
struct RemoteConnectionSettings {
    // Answers the credential for a server URL; none: the server gets no
    // credential (and refuses the connection when it needs one).
    std::function<std::optional<RemoteCredential>(const QUrl&)> credential;
    // Known SSH host keys; empty: "~/.ssh/known_hosts". A host missing from
    // the file is refused as a host with a wrong key is.
    QString knownHostsPath;
    // Extra certificate authorities (PEM); empty: the system's.
    QString certificateAuthorityPath;
    // Receives the protocol transcript (commands and replies, never
    // passwords); none: no transcript is made.
    std::function<void(const QString&)> transcript;
};

} // namespace platform
