#pragma once

#include "platform/core/Value.h"
#include "platform/ui/MenuModel.h"

#include <QList>
#include <QVariant>

#include <optional>

class ComVantorel_FerloRuleSchema;

// The menu of an input row's pop-up in the script attribute list: the
// vocabulary's attributes that have a direct value key (OpenMeta tags only
// with the OpenMeta tool), the custom tokens the row may use (each as the
// format token that renders it), the row's own entry when nothing above
// stands for it (an attribute chosen with "Other…", or a token or key no
// longer offered), and "Other…".
//
// An attribute or token without a name is left out and logged ("Invalid
// attribute"): a menu never fails to open because of one bad entry. A
// metadata attribute the catalogue no longer knows shows as "attribute
// unavailable", disabled. Items stand for entries by their position in the
// menu's own list (itemValue), so that entries compare as values.
class ComVantorel_FerloTokenListAttributeMenu {
public:
    static inline const QString spotlightPrefix = QStringLiteral("ferlospot:");
    static inline const QString builtInPrefix = QStringLiteral("ferlobuiltin:");
    // The item value of "Other…".
    static constexpr int otherItem = -1;

    struct Sources {
        const ComVantorel_FerloRuleSchema* schema = nullptr;
        QList<platform::ObjectPtr> customTokens;
        bool offersOpenMetaTags = false;
    };

    static ComVantorel_FerloTokenListAttributeMenu build(const Sources& sources, const platform::Value& entry);

    const platform::ui::MenuModel& menu() const { return menu_; }
    // The item value standing for `entry`; none when no item does.
    std::optional<QVariant> itemValueOf(const platform::Value& entry) const;
    // The entry of an item value; null for "Other…" and unknown values.
    platform::Value entryOf(const QVariant& itemValue) const;
    static bool isOther(const QVariant& itemValue) { return itemValue == QVariant(otherItem); }

    // What a chosen attribute's entry is: "ferlobuiltin:" or "ferlospot:" and its name.
    static QString keyForAttribute(const QString& name, bool builtIn);
    // The title of a "ferlospot:" or "ferlobuiltin:" entry; empty when the
    // attribute is not known any more.
    static QString titleOfPrefixedKey(const QString& key);
    // What a row shows for `entry` (for its accessible text); only the
    // vocabulary of `sources` is read.
    static QString titleOf(const Sources& sources, const platform::Value& entry);

private:
    void add(const QString& title, const platform::Value& entry, bool enabled = true);
    void addSchemaAttributes(const Sources& sources);
    void addCustomTokens(const Sources& sources);
    void addOwnEntry(const platform::Value& entry);

    platform::ui::MenuModel menu_;
    QList<platform::Value> entries_;
};
