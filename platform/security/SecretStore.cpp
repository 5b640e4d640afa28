// GLib's headers use the word "signals", which Qt's headers define as a
// macro: they come first.
#include <libsecret/secret.h>

#include "platform/security/SecretStore.h"

#include <memory>

namespace platform {

namespace {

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
    GError* failure = nullptr;
    gchar* password = secret_password_lookupv_sync(passwordSchema(), attributes.table, nullptr, &failure);
    if (failure) {
        keyringFailure(failure, error);
        return std::nullopt;
    }
    if (!password)
        return std::nullopt;
    const QString result = QString::fromUtf8(password);
    secret_password_free(password);
    return result;
}

bool store(Attributes& attributes, const QString& label, const QString& password, Error* error)
{
    GError* failure = nullptr;
    const bool stored = secret_password_storev_sync(passwordSchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                                    label.toUtf8().constData(), password.toUtf8().constData(), nullptr,
                                                    &failure);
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
    GError* failure = nullptr;
    secret_password_clearv_sync(passwordSchema(), attributes.table, nullptr, &failure);
    return failure ? keyringFailure(failure, error) : true;
}

} // namespace platform
