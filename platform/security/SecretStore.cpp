// GLib's headers use the word "signals", which Qt's headers define as a
// macro: they come first.
#include <libsecret/secret.h>

#include "platform/security/SecretStore.h"

#include "platform/core/LazyLibrary.h"

#include <memory>

namespace platform {

namespace {

// libsecret and the GIO stack under it, opened by the first password asked
// for or kept (only remote servers have them), not by every program start.
struct Keyring {
    LazyLibrary library{"libsecret-1.so.0"};
    decltype(&secret_password_lookupv_sync) lookup = nullptr;
    decltype(&secret_password_storev_sync) store = nullptr;
    decltype(&secret_password_clearv_sync) clear = nullptr;
    decltype(&secret_password_free) free = nullptr;
    bool complete = false;

    Keyring()
    {
        complete = library.resolve("secret_password_lookupv_sync", &lookup)
            && library.resolve("secret_password_storev_sync", &store)
            && library.resolve("secret_password_clearv_sync", &clear) && library.resolve("secret_password_free", &free);
    }
};

// The keyring's functions; null, with *error, when libsecret cannot be used.
const Keyring* keyring(Error* error)
{
    static const Keyring opened;
    if (!opened.complete) {
        platform::fail(error, {QStringLiteral("FerloKeyring"), 2, opened.library.problem()});
        return nullptr;
    }
    return &opened;
}

const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {
        "com.vantorel.Ferlo.Password",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"path", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"protocol", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Attribute tables own their strings.
struct Attributes {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    void add(const char* name, const QString& value) { g_hash_table_insert(table, g_strdup(name), g_strdup(value.toUtf8().constData())); }
    void add(const char* name, quint32 value) { add(name, QString::number(value)); }
};

void genericAttributes(Attributes& attributes, const QString& service, const QString& account)
{
    attributes.add("kind", QStringLiteral("generic"));
    attributes.add("service", service);
    attributes.add("account", account);
}

void internetAttributes(Attributes& attributes, const SecretStore::InternetKey& key, bool withPort)
{
    attributes.add("kind", QStringLiteral("internet"));
    attributes.add("server", key.server);
    attributes.add("account", key.account);
    attributes.add("path", key.path);
    attributes.add("protocol", key.protocol);
    if (withPort)
        attributes.add("port", key.port);
}

bool keyringFailure(GError* failure, Error* error)
{
    const QString message = QString::fromUtf8(failure->message);
    g_error_free(failure);
    return platform::fail(error, {QStringLiteral("FerloKeyring"), 1, QStringLiteral("The keyring did not answer: %1").arg(message)});
}

std::optional<QString> lookup(Attributes& attributes, Error* error)
{
    const Keyring* secrets = keyring(error);
    if (!secrets)
        return std::nullopt;
    GError* failure = nullptr;
    gchar* password = secrets->lookup(passwordSchema(), attributes.table, nullptr, &failure);
    if (failure) {
        keyringFailure(failure, error);
        return std::nullopt;
    }
    if (!password)
        return std::nullopt;
    const QString result = QString::fromUtf8(password);
    secrets->free(password);
    return result;
}

bool store(Attributes& attributes, const QString& label, const QString& password, Error* error)
{
    const Keyring* secrets = keyring(error);
    if (!secrets)
        return false;
    GError* failure = nullptr;
    const bool stored = secrets->store(passwordSchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                       label.toUtf8().constData(), password.toUtf8().constData(), nullptr, &failure);
    return failure ? keyringFailure(failure, error) : stored;
}

} // namespace

std::optional<QString> SecretStore::genericPassword(const QString& service, const QString& account, Error* error)
{
    Attributes attributes;
    genericAttributes(attributes, service, account);
    return lookup(attributes, error);
}

bool SecretStore::setGenericPassword(const QString& service, const QString& account, const QString& password,
                                     Error* error)
{
    Attributes attributes;
    genericAttributes(attributes, service, account);
    return store(attributes, QStringLiteral("%1 (%2)").arg(service, account), password, error);
}

std::optional<QString> SecretStore::internetPassword(const InternetKey& key, Error* error)
{
    Attributes attributes;
    internetAttributes(attributes, key, key.port != 0);
    return lookup(attributes, error);
}

bool SecretStore::setInternetPassword(const InternetKey& key, const QString& password, Error* error)
{
    Attributes attributes;
    internetAttributes(attributes, key, true);
    return store(attributes, QStringLiteral("%1@%2").arg(key.account, key.server), password, error);
}

bool SecretStore::removeInternetPassword(const InternetKey& key, Error* error)
{
    Attributes attributes;
    internetAttributes(attributes, key, key.port != 0);
    const Keyring* secrets = keyring(error);
    if (!secrets)
        return false;
    GError* failure = nullptr;
    secrets->clear(passwordSchema(), attributes.table, nullptr, &failure);
    return failure ? keyringFailure(failure, error) : true;
}

} // namespace platform
