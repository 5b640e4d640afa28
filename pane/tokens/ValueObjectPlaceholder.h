#pragma once

#include "platform/core/Object.h"
#include "platform/predicates/KeyValueSource.h"

#include <QCoreApplication>
#include <QString>

// The file a pattern editor's live example is rendered for: it answers
// every value a format token can ask for with a fixed sample ("item.xxx",
// a source folder, counters 7 and 1, the dates of the moment of asking), so
// that an example reads alike for every rule. The sample words are in the
// user's language. Tokens reach it as they reach
// a real file's data, through KeyValueSource.
//
// Keys it does not hold itself: "ferlobuiltin:" + a key asks the rest of
// the key again; any other key (without its "ferlospot:" prefix) that names
// a metadata attribute answers a sample of the attribute's type (1, the
// date, true, or the attribute's display name); anything else answers the
// key as it was asked, so an unknown token shows what it asked for.
class ValueObjectPlaceholder : public platform::Object, public platform::KeyValueSource {
    Q_DECLARE_TR_FUNCTIONS(ValueObjectPlaceholder)

public:
    // The sample host name behind the source-domain tokens.
    static constexpr auto sampleHost = "downloads.example.com";

    // `path` is the rule's folder: its volume names the sample source folder.
    explicit ValueObjectPlaceholder(QString path);
    static std::shared_ptr<ValueObjectPlaceholder> initWithPath(const QString& path)
    {
        return std::make_shared<ValueObjectPlaceholder>(path);
    }

    QString className() const override { return QStringLiteral("ValueObjectPlaceholder"); }
    const QString& path() const { return path_; }
    // The volume of `path` by its display name; "Home" when it has none.
    QString volumeName() const;

    platform::Value valueForKeyPath(const QString& keyPath) override;

private:
    platform::Value ownValue(const QString& key) const;
    platform::Value valueForUndefinedKey(const QString& key, int depth);

    QString path_;
};
