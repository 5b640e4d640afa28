/*
 * Holds a server URL and an optional key file URL behind one mutex, and derives port, validity,
 * credentials, text and archive form from them. The derived methods go through the locking getters
 * and never take the mutex themselves, which matters because it is not recursive. Secrets are
 * fetched from the keyring at the moment they are asked for and are not kept in the object.
 */
#include "model/actions/ServerData.h"

#include "model/actions/ProtocolInfo.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/net/RemoteUrl.h"
#include "platform/net/URLObject.h"
#include "platform/security/SecretStore.h"

#include <QHash>

void ComVantorel_FerloServerData::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Both archived values are URL objects, so their class is registered along with this one.
        platform::URLObject::registerClass();
        platform::ClassRegistry::add<ComVantorel_FerloServerData>();
    });
}

ComVantorel_FerloServerData::ComVantorel_FerloServerData(const QUrl& url, const QUrl& keyFileURL)
    : url_(url), keyFileURL_(keyFileURL)
{
}

std::shared_ptr<ComVantorel_FerloServerData> ComVantorel_FerloServerData::serverDataWithURL(const QUrl& url,
                                                                                             const QUrl& keyFileURL)
{
    return std::make_shared<ComVantorel_FerloServerData>(url, keyFileURL);
}

QUrl ComVantorel_FerloServerData::URL() const
{
    std::lock_guard lock(mutex_);
    return url_;
}

void ComVantorel_FerloServerData::setURL(const QUrl& url)
{
    std::lock_guard lock(mutex_);
    url_ = url;
}

QUrl ComVantorel_FerloServerData::keyFileURL() const
{
    std::lock_guard lock(mutex_);
    return keyFileURL_;
}

void ComVantorel_FerloServerData::setKeyFileURL(const QUrl& url)
{
    std::lock_guard lock(mutex_);
    keyFileURL_ = url;
}

quint64 ComVantorel_FerloServerData::port() const
{
    // One copy serves both the port and the scheme, so a concurrent setURL cannot mix two servers
    // in the answer.
    const QUrl url = URL();
    // QUrl gives -1 when no port is written, so such a URL, like one with port 0, falls through to
    // the protocol's default.
    if (url.port() > 0)
        return quint64(url.port());
    const auto info = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(url.scheme());
    return info ? info->defaultPort() : 0;
}

bool ComVantorel_FerloServerData::validate(platform::Error* error) const
{
    if (!platform::validateRemoteUrl(URL(), error))
        return false;
    const QUrl key = keyFileURL();
    const auto info = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(protocol());
    // An empty key file URL means password authentication, for which the checks below do not
    // matter.
    if (key.isEmpty())
        return true;
    // An unknown protocol has no info and is refused together with the known ones that take no key
    // file.
    if (!info || !info->canUseKeyFile())
        return platform::fail(error, {platform::remoteFileErrorDomain, platform::remoteInvalidServerCode,
                                      QStringLiteral("Refusing server %1: its protocol cannot use a key file.").arg(context())});
    if (!key.isLocalFile())
        return platform::fail(error, {platform::remoteFileErrorDomain, platform::remoteInvalidServerCode,
                                      QStringLiteral("Refusing server %1: the key file is not a local file.").arg(context())});
    return true;
}

std::optional<QString> ComVantorel_FerloServerData::storedPassword(platform::Error* error) const
{
    if (server().isEmpty())
        return std::nullopt;
    const QUrl key = keyFileURL();
    // The key file decides which entry is read: its passphrase is filed under the key's local
    // path, so no user name is needed on this branch.
    if (!key.isEmpty())
        return platform::SecretStore::genericPassword(keyPassphraseService(), key.toLocalFile(), error);
    if (username().isEmpty())
        return std::nullopt;
    const auto info = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(protocol());
    return platform::SecretStore::internetPassword(
        {server(), username(), QString(), info ? info->secProtocolType() : 0, 0}, error);
}

std::optional<platform::RemoteCredential> ComVantorel_FerloServerData::credential() const
{
    const std::optional<QString> password = storedPassword();
    if (!password)
        return std::nullopt;
    // Without a key file the last member is an empty string, since an empty URL has no local path.
    return platform::RemoteCredential{username(), *password, keyFileURL().toLocalFile()};
}

bool ComVantorel_FerloServerData::isEqual(const platform::Object& other) const
{
    const auto* server = dynamic_cast<const ComVantorel_FerloServerData*>(&other);
    return server && server->URL() == URL() && server->keyFileURL() == keyFileURL();
}

std::size_t ComVantorel_FerloServerData::hash() const
{
    // Built from the same two values isEqual compares, so equal objects hash alike; a field added
    // to one must be added to the other.
    return qHash(URL()) ^ qHash(keyFileURL());
}

QString ComVantorel_FerloServerData::description() const
{
    const QString url = URL().toString(QUrl::FullyEncoded);
    const QUrl key = keyFileURL();
    // A single arg call fills both places, so an escape such as "%20" in the encoded URL is not
    // taken for a place marker.
    return key.isEmpty() ? url : QStringLiteral("%1 - Key file: %2").arg(url, key.toString(QUrl::FullyEncoded));
}

platform::ObjectPtr ComVantorel_FerloServerData::copy() const
{
    // The mutex cannot be copied, so the copy is a new object built from the two values, with a
    // lock of its own.
    return serverDataWithURL(URL(), keyFileURL());
}

void ComVantorel_FerloServerData::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(QStringLiteral("url"), std::make_shared<platform::URLObject>(URL()));
    if (!keyFileURL().isEmpty())
        coder.encodeObject(QStringLiteral("keyFileURL"), std::make_shared<platform::URLObject>(keyFileURL()));
}

bool ComVantorel_FerloServerData::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The URL is required and is checked before either setter runs, so a failed decode leaves the
    // object as it was.
    const auto url = coder.decodeObjectOfClass<platform::URLObject>(QStringLiteral("url"));
    if (!url)
        return false;
    const auto key = coder.decodeObjectOfClass<platform::URLObject>(QStringLiteral("keyFileURL"));
    setURL(url->url());
    // A missing key is stored as an empty URL, which also clears a key file set earlier.
    setKeyFileURL(key ? key->url() : QUrl());
    return true;
}
