/*
 * Builds the menu of one input row and translates between its items and the entries they stand
 * for. Each entry is appended to a list, and its position there becomes the item's value, so a
 * value has meaning only for a menu built from the same sources and entry. The vocabulary's
 * attributes come first, then the custom tokens, then the row's own entry if neither held it. The
 * static title methods need no menu and serve the row's text and the check of a picked attribute.
 */
#include "pane/editor/scripts/TokenListAttributeMenu.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include "model/files/FileData.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSchemaEntry.h"
#include "model/tokens/MatchToken.h"
#include "pemmet/Logging.h"
#include "pemmet/SpotlightInfo.h"

#include <QCoreApplication>

namespace {

namespace Entry = ComVantorel_FerloRuleSchemaEntry;
using Texts = ComVantorel_FerloVocabularyTexts;

const QString openMetaTagsKey = QStringLiteral("openMetaTags");

QString tr(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloTokenListAttributeMenu", text);
}

// Stored and offered data never holds one, so a menu leaves it out with a
// line in the log rather than failing to open.
void logInvalidAttribute(const QString& reason)
{
    PemmetLog(QStringLiteral("Invalid attribute: %1").arg(reason));
}

} // namespace

ComVantorel_FerloTokenListAttributeMenu ComVantorel_FerloTokenListAttributeMenu::build(const Sources& sources,
                                                                                     const platform::Value& entry)
{
    // addOwnEntry() has to run after the other two, because it searches the entries they added to
    // decide whether the row needs an item of its own. Separators and "Other…" take no position:
    // with three attributes and one token, the item values are 0 to 3, and an own entry gets 4.
    ComVantorel_FerloTokenListAttributeMenu menu;
    menu.addSchemaAttributes(sources);
    menu.menu_.addSeparator();
    menu.addCustomTokens(sources);
    menu.menu_.addSeparator();
    menu.addOwnEntry(entry);
    menu.menu_.addSeparator();
    menu.menu_.addItem(tr("Other…"), QVariant(otherItem));
    return menu;
}

void ComVantorel_FerloTokenListAttributeMenu::add(const QString& title, const platform::Value& entry, bool enabled)
{
    // The count is read before the append, so the item value equals the index the entry is about
    // to get. Swapping the two lines would make each item stand for the entry after it.
    menu_.addItem(title, QVariant(int(entries_.count())), enabled);
    entries_.append(entry);
}

void ComVantorel_FerloTokenListAttributeMenu::addSchemaAttributes(const Sources& sources)
{
    if (!sources.schema)
        return;
    for (qsizetype i = 0; i < sources.schema->attributeCount(); ++i) {
        const platform::Dictionary attribute = sources.schema->attributeDictionaryAtIndex(i);
        const QString name = Entry::ferloAttributeName(attribute).toString();
        const QString key = Entry::ferloAttributeDirectValueKey(attribute).toString();
        if (key.isEmpty() || name == ComVantorel_FerloRuleSchema::separatorName)
            continue;
        // A row that already holds this key still shows it: addOwnEntry() then adds it as a
        // disabled item with the key itself as its title.
        if (key == openMetaTagsKey && !sources.offersOpenMetaTags)
            continue;
        const QString title = Texts::translated(Entry::ferloAttributeDisplayName(attribute).toString());
        if (title.isEmpty()) {
            logInvalidAttribute(QStringLiteral("Built-in attribute has no display name"));
            continue;
        }
        add(title, platform::Value(key));
    }
}

void ComVantorel_FerloTokenListAttributeMenu::addCustomTokens(const Sources& sources)
{
    for (const platform::ObjectPtr& object : sources.customTokens) {
        const auto token = std::dynamic_pointer_cast<ComVantorel_FerloMatchToken>(object);
        if (!token)
            continue;
        const QString title = token->displayValue();
        if (title.isEmpty()) {
            logInvalidAttribute(QStringLiteral("Custom token %1 has no name").arg(token->name()));
            continue;
        }
        add(title, platform::Value(platform::ObjectPtr(token->tokenForFormatting())));
    }
}

void ComVantorel_FerloTokenListAttributeMenu::addOwnEntry(const platform::Value& entry)
{
    // The test is whether an item value exists, not what it is, so an entry found at position 0
    // counts as present. A null entry, as for a row that does not exist yet, adds nothing.
    if (entry.isNull() || itemValueOf(entry))
        return;
    const QString key = entry.toString();
    if (entry.isString() && (key.startsWith(spotlightPrefix) || key.startsWith(builtInPrefix))) {
        const QString title = titleOfPrefixedKey(key);
        if (title.isEmpty()) {
            if (key.startsWith(spotlightPrefix))
                PemmetLog(QStringLiteral("DEBUG: Spotlight attribute %1 no longer in the system.").arg(key));
            add(tr("attribute unavailable"), entry, false);
        } else {
            // The attribute is still known, so this item stays enabled, unlike the two other items
            // this method can add.
            add(title, entry);
        }
        return;
    }
    // A token or key this row no longer offers still shows what is stored.
    const auto token = entry.as<ComVantorel_FerloFormatToken>();
    const QString title = token ? token->displayValue() : key;
    add(title.isEmpty() ? tr("attribute unavailable") : title, entry, false);
}

std::optional<QVariant> ComVantorel_FerloTokenListAttributeMenu::itemValueOf(const platform::Value& entry) const
{
    // Entries compare by value, so a stored key or token matches an equal one that is another
    // object. Among equal entries the first position wins.
    for (qsizetype i = 0; i < entries_.count(); ++i)
        if (entries_.at(i).isEqual(entry))
            return QVariant(int(i));
    return std::nullopt;
}

platform::Value ComVantorel_FerloTokenListAttributeMenu::entryOf(const QVariant& itemValue) const
{
    bool ok = false;
    const int index = itemValue.toInt(&ok);
    // The range check also turns away otherItem, which is -1, so "Other…" yields a null entry here
    // and callers have to test isOther() first.
    if (!ok || index < 0 || index >= entries_.count())
        return {};
    return entries_.at(index);
}

QString ComVantorel_FerloTokenListAttributeMenu::keyForAttribute(const QString& name, bool builtIn)
{
    // The name "size" becomes "ferlobuiltin:size" when built in and "ferlospot:size" otherwise;
    // titleOfPrefixedKey() cuts the same prefix off again.
    return (builtIn ? builtInPrefix : spotlightPrefix) + name;
}

QString ComVantorel_FerloTokenListAttributeMenu::titleOfPrefixedKey(const QString& key)
{
    if (key.startsWith(spotlightPrefix))
        return ComVantorel_PemmetSpotlightInfo::displayNameForAttribute(key.mid(spotlightPrefix.size()));
    if (key.startsWith(builtInPrefix)) {
        const auto info = ComVantorel_FerloFileData::infoForBuiltInAttribute(key.mid(builtInPrefix.size()));
        return info ? info->displayName() : QString();
    }
    return {};
}

QString ComVantorel_FerloTokenListAttributeMenu::titleOf(const Sources& sources, const platform::Value& entry)
{
    if (const auto token = entry.as<ComVantorel_FerloFormatToken>())
        return token->displayValue();
    const QString key = entry.toString();
    if (key.startsWith(spotlightPrefix) || key.startsWith(builtInPrefix)) {
        const QString title = titleOfPrefixedKey(key);
        return title.isEmpty() ? tr("attribute unavailable") : title;
    }
    // A key without a prefix is looked up in the vocabulary. If there is no schema, no match or no
    // title, the key itself is returned, so a stored key still shows as text.
    for (qsizetype i = 0; sources.schema && i < sources.schema->attributeCount(); ++i) {
        const platform::Dictionary attribute = sources.schema->attributeDictionaryAtIndex(i);
        if (Entry::ferloAttributeDirectValueKey(attribute).toString() == key) {
            const QString title = Texts::translated(Entry::ferloAttributeDisplayName(attribute).toString());
            if (!title.isEmpty())
                return title;
        }
    }
    return key;
}
