#pragma once

#include "model/rules/RuleSchema.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/scripts/TokenListController.h"
#include "pane/editor/scripts/TokenListHost.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ScriptedAlertService.h"

#include <QList>

#include <memory>

namespace tokenlisttest {

using Host = ComVantorel_FerloTokenListHost;
using MatchToken = ComVantorel_FerloMatchToken;

// A small vocabulary: "Any File" (no attribute), three attributes with
// direct value keys (Kind's differs from its attribute), OpenMeta tags,
// one without a display name and one without a direct value key.
inline platform::Dictionary attribute(const QString& name, const QString& key, const QString& title)
{
    platform::Dictionary entry{{QStringLiteral("Attribute"), name}};
    if (!key.isEmpty())
        entry.setValue(QStringLiteral("Direct Value Key"), key);
    if (!title.isEmpty())
        entry.setValue(QStringLiteral("Display Name"), title);
    return entry;
}

inline ComVantorel_FerloRuleSchema smallSchema()
{
    platform::Array criteria{
        attribute(QStringLiteral("-separator-"), QString(), QStringLiteral("Any File")),
        attribute(QStringLiteral("name"), QStringLiteral("name"), QStringLiteral("Name")),
        attribute(QStringLiteral("typeObject"), QStringLiteral("kind"), QStringLiteral("Kind")),
        attribute(QStringLiteral("openMetaTags"), QStringLiteral("openMetaTags"), QStringLiteral("OpenMeta Tags")),
        attribute(QStringLiteral("nameless"), QStringLiteral("nameless"), QString()),
        attribute(QStringLiteral("shellScript"), QString(), QStringLiteral("Shell Script")),
        attribute(QStringLiteral("finderComment"), QStringLiteral("finderComment"), QStringLiteral("Comment")),
    };
    return ComVantorel_FerloRuleSchema(platform::Dictionary{{QStringLiteral("Criteria"), criteria}});
}

inline std::shared_ptr<MatchToken> customToken(const QString& name, quint64 type = MatchToken::customText)
{
    return MatchToken::initCustomTokenWithName(name, type);
}

// The row and sheet around the list: custom tokens as the test sets them,
// a private notification center that records every post, scripted alerts,
// and an attribute picker whose answer the test gives.
class FakeHost : public Host {
public:
    explicit FakeHost(ComVantorel_FerloRuleSchema schema = smallSchema()) : schema_(std::move(schema))
    {
        center_.addObserver(QString(), nullptr, [this](const platform::Notification& n) { posted.append(n); });
    }

    const ComVantorel_FerloRuleSchema& schema() const override { return schema_; }
    QList<platform::ObjectPtr> availableCustomMatchTokens() const override { return available; }
    QList<platform::ObjectPtr> customMatchTokens() const override
    {
        QList<platform::ObjectPtr> all = defined;
        all.append(registered);
        return all;
    }
    QList<platform::ObjectPtr> referencedCustomMatchTokens() const override { return referenced; }
    void registerToken(const platform::ObjectPtr& token) override { registered.append(token); }
    void pickAttribute(QWidget* anchor, AttributePicked picked) override
    {
        pickerAnchor = anchor;
        pending = std::move(picked);
    }
    platform::ui::AlertService& alertService() const override { return alerts; }
    platform::NotificationCenter& notificationCenter() const override { return center_; }

    // Closes the open attribute picker with `row` (none: nothing picked).
    void answerPicker(const std::optional<ComVantorel_FerloPickerRow>& row)
    {
        AttributePicked picked = std::exchange(pending, nullptr);
        if (picked)
            picked(row);
    }
    void postFromElsewhere(const QString& name, const platform::ObjectPtr& object, const platform::Array& tokens = {})
    {
        platform::Dictionary info;
        if (!tokens.isEmpty())
            info.setValue(tokensKey, tokens);
        center_.post(name, object, info);
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const platform::Notification& n : posted)
            names.append(n.name);
        return names;
    }

    QList<platform::ObjectPtr> available;
    QList<platform::ObjectPtr> defined;
    QList<platform::ObjectPtr> registered;
    QList<platform::ObjectPtr> referenced;
    QList<platform::Notification> posted;
    QWidget* pickerAnchor = nullptr;
    AttributePicked pending;
    mutable platform::ui::ScriptedAlertService alerts;

private:
    ComVantorel_FerloRuleSchema schema_;
    mutable platform::NotificationCenter center_;
};

// The visible names of the output tokens, in order.
inline QStringList outputNames(const ComVantorel_FerloTokenListController& list)
{
    QStringList names;
    for (const platform::Value& token : list.outputTokens())
        names.append(token.as<MatchToken>()->labelText());
    return names;
}

inline QStringList inputKeys(const ComVantorel_FerloTokenListController& list)
{
    QStringList keys;
    for (const platform::Value& entry : list.inputAttributes())
        keys.append(entry.isString() ? entry.toString() : entry.as<ComVantorel_FerloFormatToken>()->name());
    return keys;
}

} // namespace tokenlisttest
