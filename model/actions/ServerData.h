#pragma once

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/net/RemoteConnection.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

// The remote server of an upload action: its URL (scheme = a protocol of
// ComVantorel_FerloProtocolInfo, user = the account, host, optional port,
// path = the remote base folder, ending in "/") and, for SSH key
// authentication, the file URL of a private key. Passwords and key
// passphrases never live here: they are in the keyring (storedPassword).
// The worker uploads with it, the helper's connection form and remote panel
// make it, and the pane keeps it as the upload action's parameter.
//
// Keyed coding: class "ComVantorel_FerloServerData", keys "url" and
// "keyFileURL" (NSURL objects; no key file: not written).
// Identity: equal URLs and equal (or both missing) key files.
class ComVantorel_FerloServerData final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloServerData"); }
    static void registerClass();
    static constexpr bool supportsSecureCoding() { return true; }
    // The keyring service of SSH key passphrases.
    static QString keyPassphraseService() { return QStringLiteral("SSH"); }

    ComVantorel_FerloServerData() = default;
    ComVantorel_FerloServerData(const QUrl& url, const QUrl& keyFileURL);
    static std::shared_ptr<ComVantorel_FerloServerData> serverDataWithURL(const QUrl& url, const QUrl& keyFileURL = QUrl());

    QUrl URL() const;
    void setURL(const QUrl& url);
    QUrl keyFileURL() const;
    void setKeyFileURL(const QUrl& url);

    QString server() const { return URL().host(); }
    QString displayName() const { return server(); }
    QString protocol() const { return URL().scheme(); }
    QString username() const { return URL().userName(); }
    // The URL's port, else the protocol's default port (0 for an unknown scheme).
    quint64 port() const;
    QString context() const { return URL().toString(QUrl::FullyEncoded); }
    QString ferloSearchText() const { return context(); }
    // The icon-theme name of the standard network image.
    static QString image() { return QStringLiteral("network-server"); }

    // Whether connections may be made with this server data: a URL that
    // passes the remote layer's check (a known scheme, a host, a port in
    // range, no password, no query), and a key file only for a protocol
    // that can use one, as a local file URL. *error says what is wrong.
    bool validate(platform::Error* error) const;

    // The password (or, with a key file, the key's passphrase) from the
    // keyring; none for a URL without a host, without a user name (password
    // authentication), or when the keyring holds nothing.
    std::optional<QString> storedPassword(platform::Error* error = nullptr) const;
    // What answers the server's request for credentials; none when there is
    // no stored password.
    std::optional<platform::RemoteCredential> credential() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "<URL> - Key file: <key file URL>" with a key file, else the URL.
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    mutable std::mutex mutex_;
    QUrl url_;
    QUrl keyFileURL_;
};
