#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <optional>

namespace platform {

// Passwords kept in the user's keyring (the Secret Service on the session
// bus), filed under a schema of our own, "com.vantorel.Ferlo.Password", in
// two kinds of items:
// - generic: a service and an account (the passphrase of an SSH key file is
//   service "SSH", account the key file's path);
// - internet: a server, an account, a path, a protocol code (the
//   four-character code of the protocol, packed big-endian) and a port.
// Looking up an internet password with port 0 matches any port.
// A keyring that is locked, missing or not answering is an error, never an
// empty password.
class SecretStore {
public:
    struct InternetKey {
        QString server;
        QString account;
        QString path;
        quint32 protocol = 0;
        quint32 port = 0;
    };

    static std::optional<QString> genericPassword(const QString& service, const QString& account, Error* error);
    static bool setGenericPassword(const QString& service, const QString& account, const QString& password,
                                   Error* error);
    // None without *error set when there is no such item.
    static std::optional<QString> internetPassword(const InternetKey& key, Error* error);
    static bool setInternetPassword(const InternetKey& key, const QString& password, Error* error);
    // Removes the item; true when there was none.
    static bool removeInternetPassword(const InternetKey& key, Error* error);
};

} // namespace platform
