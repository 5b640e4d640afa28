/*
 * Gives tests of the script attribute list a small fixed schema and an in-memory host, so that no
 * real rule sheet is needed. A controller asks the host for its schema, tokens, alerts and
 * notifier, and the test steers the answers by setting the host's public lists. Notices sent
 * through the notifier come back to the host, which logs them and keeps added tokens for later
 * queries. Picking an attribute takes two steps: the host holds the callback until the test
 * answers it. The functions at the end turn the controller's lists into plain strings to compare.
 */
#pragma once

#include "model/rules/RuleSchema.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/scripts/TokenListController.h"
#include "pane/editor/scripts/TokenListHost.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ScriptedAlertService.h"

#include <QList>

#include <memory>

namespace tokenlisttest {

using Host = ComVantorel_FerloTokenListHost;
using Notifier = ComVantorel_FerloCustomTokenNotifier;
using MatchToken = ComVantorel_FerloMatchToken;

// A small vocabulary: "Any File" (no attribute), three attributes with
// direct value keys (Kind's differs from its attribute), OpenMeta tags,
// one without a display name and one without a direct value key.
inline platform::Dictionary attribute(const QString& name, const QString& key, const QString& title)
{
    // An empty key or title is left out of the dictionary altogether, so the schema meets a
    // missing entry and not an empty string.
    platform::Dictionary entry{{QStringLiteral("Attribute"), name}};
    if (!key.isEmpty())
        entry.setValue(QStringLiteral("Direct Value Key"), key);
    if (!title.isEmpty())
        entry.setValue(QStringLiteral("Display Name"), title);
    return entry;
}

inline ComVantorel_FerloRuleSchema smallSchema()
{
    // Only typeObject has a value key unlike its name, "kind", so a mix-up of the two shows on
    // that entry alone.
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
// a private notifier that records every notice and, as the sheet does,
// registers the added tokens; scripted alerts, and an attribute picker
// whose answer the test gives.
class FakeHost : public Host {
public:
    explicit FakeHost(ComVantorel_FerloRuleSchema schema = smallSchema()) : schema_(std::move(schema))
    {
        // The lambdas capture this, while the notifier is the context object, so the connections
        // end with it.
        QObject::connect(&notifier_, &Notifier::tokensAdded, &notifier_, [this](const Notifier::TokenList& tokens) {
            record(Notifier::addedName, nullptr, tokens);
            registered.append(tokens);
        });
        // Deleted and modified tokens are only logged. The lists stay as they are, so a test that
        // wants a token gone takes it out itself.
        QObject::connect(&notifier_, &Notifier::tokensDeleted, &notifier_,
                         [this](const Notifier::TokenList& tokens) { record(Notifier::deletedName, nullptr, tokens); });
        QObject::connect(&notifier_, &Notifier::tokenModified, &notifier_,
                         [this](const platform::ObjectPtr& token) { record(Notifier::modifiedName, token, {}); });
    }

    const ComVantorel_FerloRuleSchema& schema() const override { return schema_; }
    QList<platform::ObjectPtr> availableCustomMatchTokens() const override { return available; }
    // Tokens set by the test come first, then those added through the notifier. Nothing is merged:
    // a token in both lists is returned twice.
    QList<platform::ObjectPtr> customMatchTokens() const override
    {
        QList<platform::ObjectPtr> all = defined;
        all.append(registered);
        return all;
    }
    QList<platform::ObjectPtr> referencedCustomMatchTokens() const override { return referenced; }
    // Nothing opens here. A second call before an answer replaces the waiting callback, which then
    // never runs.
    void pickAttribute(QWidget* anchor, AttributePicked picked) override
    {
        pickerAnchor = anchor;
        pending = std::move(picked);
    }
    platform::ui::AlertService& alertService() const override { return alerts; }
    Notifier& tokenNotifier() const override { return notifier_; }

    // Closes the open attribute picker with `row` (none: nothing picked).
    void answerPicker(const std::optional<ComVantorel_FerloPickerRow>& row)
    {
        // The callback is taken out before it runs, so it may ask for another pick without that
        // one being wiped afterwards. A second answer with nothing waiting does nothing.
        AttributePicked picked = std::exchange(pending, nullptr);
        if (picked)
            picked(row);
    }
    // Sends a notice through the host's own notifier, as another part of the program would. object
    // counts only for a modified notice and tokens only for the other two; a name that is neither
    // added nor deleted is treated as modified.
    void postFromElsewhere(const QString& name, const platform::ObjectPtr& object, const platform::Array& tokens = {})
    {
        Notifier::TokenList list;
        for (const platform::Value& token : tokens)
            list.append(token.toObject());
        if (name == Notifier::addedName)
            notifier_.postAdded(list);
        else if (name == Notifier::deletedName)
            notifier_.postDeleted(list);
        else
            notifier_.postModified(object);
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const platform::Notification& n : posted)
            names.append(n.name);
        return names;
    }

    // Tests write to these lists directly, and the queries above return their contents at the time
    // of the call.
    QList<platform::ObjectPtr> available;
    QList<platform::ObjectPtr> defined;
    QList<platform::ObjectPtr> registered;
    QList<platform::ObjectPtr> referenced;
    QList<platform::Notification> posted;
    QWidget* pickerAnchor = nullptr;
    // Empty unless a pick is waiting for its answer.
    AttributePicked pending;
    // Mutable because the const accessor hands out a reference that can be changed; the same holds
    // for the notifier.
    mutable platform::ui::ScriptedAlertService alerts;

private:
    void record(const QString& name, const platform::ObjectPtr& object, const Notifier::TokenList& tokens)
    {
        platform::Dictionary info;
        // Added and deleted notices carry their tokens as an array under tokensKey, even an empty
        // one. A modified notice carries its token as the object and leaves info empty.
        if (name != Notifier::modifiedName) {
            platform::Array array;
            for (const platform::ObjectPtr& token : tokens)
                array.append(platform::Value(token));
            info.setValue(Notifier::tokensKey, array);
        }
        posted.append(platform::Notification{name, object, info});
    }

    ComVantorel_FerloRuleSchema schema_;
    // Declared last and so destroyed first, while the lists its handlers write to still exist.
    mutable Notifier notifier_;
};

// The visible names of the output tokens, in order.
inline QStringList outputNames(const ComVantorel_FerloTokenListController& list)
{
    QStringList names;
    // Each entry must hold a MatchToken, as the cast is used without a check.
    for (const platform::Value& token : list.outputTokens())
        names.append(token.as<MatchToken>()->labelText());
    return names;
}

inline QStringList inputKeys(const ComVantorel_FerloTokenListController& list)
{
    QStringList keys;
    // A string entry is returned as it is; anything else must be a format token and gives its
    // name.
    for (const platform::Value& entry : list.inputAttributes())
        keys.append(entry.isString() ? entry.toString() : entry.as<ComVantorel_FerloFormatToken>()->name());
    return keys;
}

} // namespace tokenlisttest
