/*
 * Builds the menu models for the pop-ups of condition rows from the schema, a row or group
 * controller, or the value state. Its functions are static and keep nothing between calls. Each
 * item carries a value that the reader of the pop-up matches or converts back, so a change to an
 * item's value must be made on both sides. For dates, dateMenu() builds the items and dateValue()
 * names the one to select, both using dateTokenRoot() to find the token held.
 */
#include "pane/editor/rowviews/ConditionMenus.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/VocabularyTexts.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/rules/RuleSchema.h"
#include "model/tokens/ConditionToken.h"
#include "pemmet/SpotlightInfo.h"

#include <algorithm>

using platform::ui::MenuModel;
using State = ComVantorel_FerloCriteriaValueState;
using Group = ComVantorel_FerloCompoundCriteriaController;
using Texts = ComVantorel_FerloVocabularyTexts;

namespace {

const QString openMetaTagsKey = QStringLiteral("openMetaTags");
// The custom token type of tokens that capture dates.
constexpr quint64 dateTokenType = 2;

// Serves as both sort key and title; a null object or one of another type gives an empty string.
QString customTokenDisplayValue(const platform::ObjectPtr& token)
{
    const auto custom = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(token);
    return custom ? custom->displayValue() : QString();
}

// Takes the list by value because it appends to it and sorts it.
void addCustomTokens(MenuModel& menu, QList<platform::ObjectPtr> tokens, const platform::ObjectPtr& current)
{
    // Compares pointers, so two tokens with the same title remain two items. Adding the current
    // token lets the pop-up select it even when no earlier row supplies it.
    if (current && !tokens.contains(current))
        tokens.append(current);
    // Case is ignored and equal titles keep their given order: "b", "A", "a" becomes "A", "a",
    // "b".
    std::stable_sort(tokens.begin(), tokens.end(), [](const platform::ObjectPtr& a, const platform::ObjectPtr& b) {
        return customTokenDisplayValue(a).compare(customTokenDisplayValue(b), Qt::CaseInsensitive) < 0;
    });
    menu.addSeparator();
    for (const platform::ObjectPtr& token : std::as_const(tokens))
        if (token)
            menu.addItem(customTokenDisplayValue(token), ComVantorel_FerloConditionMenus::tokenValue(token));
}

} // namespace

QString ComVantorel_FerloConditionMenus::anyFileValue()
{
    return ComVantorel_FerloRuleSchema::separatorName;
}

MenuModel ComVantorel_FerloConditionMenus::attributeMenu(const ComVantorel_FerloRuleSchema& schema,
                                                         const QString& currentKey, const QStringList& catalogueKeys)
{
    return attributeMenu(schema, AttributeChoices{currentKey, catalogueKeys, {}, nullptr});
}

QVariant ComVantorel_FerloConditionMenus::tokenValue(const platform::ObjectPtr& token)
{
    // The value holds a shared pointer, so the token lives at least as long as the menu value that
    // carries it.
    return QVariant::fromValue(token);
}

platform::ObjectPtr ComVantorel_FerloConditionMenus::tokenOfValue(const QVariant& value)
{
    // Tells the two sorts of value in one pop-up apart: a key is a string and gives null here, a
    // token item holds an ObjectPtr.
    if (value.metaType() != QMetaType::fromType<platform::ObjectPtr>())
        return nullptr;
    return value.value<platform::ObjectPtr>();
}

MenuModel ComVantorel_FerloConditionMenus::attributeMenu(const ComVantorel_FerloRuleSchema& schema,
                                                         const AttributeChoices& choices)
{
    const QString& currentKey = choices.currentKey;
    MenuModel menu;
    // Worked out once before the loop, as it does not depend on the entry.
    const bool openMetaShown = currentKey == openMetaTagsKey || !ComVantorel_FerloCommon::omtoolPath().isEmpty();
    for (qsizetype i = 0; i < schema.attributeCount(); ++i) {
        const QString key = schema.attributeAtIndex(i);
        // The schema's separator entry becomes a real item followed by a separator, and its own
        // name is the item's value.
        if (key == ComVantorel_FerloRuleSchema::separatorName) {
            menu.addItem(tr("Any File"), anyFileValue());
            menu.addSeparator();
        } else if (key != openMetaTagsKey || openMetaShown) {
            menu.addItem(Texts::translated(schema.attributeDisplayNameAtIndex(i)), key);
        }
    }
    addCustomTokens(menu, choices.customTokens, choices.currentToken);
    QStringList catalogue = choices.catalogueKeys;
    // Only a current key of the catalogue kind is added; a vocabulary key already has its item
    // from the loop above.
    if (ComVantorel_FerloSimpleCriteriaController::isCatalogueAttribute(currentKey) && !catalogue.contains(currentKey))
        catalogue.append(currentKey);
    if (!catalogue.isEmpty())
        menu.addSeparator();
    for (const QString& key : std::as_const(catalogue)) {
        const QString title = catalogueAttributeTitle(key);
        // An attribute without a title stays in the list disabled, with its raw key as value and
        // tool tip, so a condition that uses it can still be shown.
        menu.addItem(title.isEmpty() ? tr("attribute unavailable") : title, key, !title.isEmpty()).toolTip = key;
    }
    menu.addSeparator();
    menu.addItem(tr("Other\u2026"), otherAttributeValue);
    return menu;
}

QString ComVantorel_FerloConditionMenus::catalogueAttributeTitle(const QString& key)
{
    using FileData = ComVantorel_FerloFileData;
    // The prefix decides which source is asked, and is cut off before the lookup. A key with
    // neither prefix gives an empty title.
    if (key.startsWith(FileData::builtInPrefix)) {
        const FileData::SpotlightInfoPtr info = FileData::infoForBuiltInAttribute(key.mid(FileData::builtInPrefix.size()));
        return info ? info->displayName() : QString();
    }
    if (key.startsWith(FileData::spotlightPrefix))
        return ComVantorel_PemmetSpotlightInfo::displayNameForAttribute(key.mid(FileData::spotlightPrefix.size()));
    return QString();
}

QString ComVantorel_FerloConditionMenus::attributeTitle(const ComVantorel_FerloRuleSchema& schema, const QString& key)
{
    if (key.isEmpty())
        return tr("Any File");
    // The vocabulary is asked before the catalogue; a key known to neither is shown as it stands.
    if (const std::optional<qsizetype> index = schema.indexOfAttribute(key))
        return Texts::translated(schema.attributeDisplayNameAtIndex(*index));
    const QString catalogue = catalogueAttributeTitle(key);
    return catalogue.isEmpty() ? key : catalogue;
}

MenuModel ComVantorel_FerloConditionMenus::operatorMenu(const ComVantorel_FerloSimpleCriteriaController& row)
{
    MenuModel menu;
    for (const ComVantorel_FerloSimpleCriteriaController::OperatorItem& item : row.operatorItems())
        menu.addItem(item.displayName, item.key);
    return menu;
}

MenuModel ComVantorel_FerloConditionMenus::groupTypeMenu()
{
    MenuModel menu;
    menu.addItem(tr("All"), int(Group::allTag));
    menu.addItem(tr("Any"), int(Group::anyTag));
    menu.addItem(tr("None"), int(Group::noneTag));
    return menu;
}

MenuModel ComVantorel_FerloConditionMenus::targetMenu(const ComVantorel_FerloCompoundCriteriaController& group)
{
    using Target = ComVantorel_FerloCompoundPredicate;
    const std::pair<Target::Target, QString> targets[] = {
        {Target::file, tr("the file")},
        {Target::anySubfile, tr("any of its sub-files")},
        {Target::allSubfiles, tr("all of its sub-files")},
        {Target::parent, tr("its parent folder")},
        {Target::anySibling, tr("any of its siblings")},
        {Target::allSiblings, tr("all of its siblings")},
    };
    MenuModel menu;
    // Items follow the order of the table above, and each value is the target's number as a
    // quint64.
    for (const auto& [target, title] : targets)
        menu.addItem(title, quint64(target), group.isTargetEnabled(target));
    return menu;
}

MenuModel ComVantorel_FerloConditionMenus::listMenu(const State::Context& context)
{
    MenuModel menu;
    const platform::Array titles = context.displayValues.toArray();
    // Three titles give the values 0, 1 and 2, which the list page reads back as the index to
    // store.
    for (qsizetype i = 0; i < titles.count(); ++i)
        menu.addItem(Texts::translated(titles.at(i).toString()), i);
    return menu;
}

MenuModel ComVantorel_FerloConditionMenus::rankingMenu(const State::Context& context)
{
    MenuModel menu;
    const platform::Array titles = context.displayValues.toArray();
    const platform::Array tags = context.valueTemplate.toArray();
    // Titles and tags pair by position and the loop ends with the shorter list, so three titles
    // with two tags give two items.
    for (qsizetype i = 0; i < titles.count() && i < tags.count(); ++i)
        menu.addItem(Texts::translated(titles.at(i).toString()), int(tags.at(i).toInteger()));
    return menu;
}

MenuModel ComVantorel_FerloConditionMenus::dateMenu(const State::Context& context, const State& state,
                                                    const QList<platform::ObjectPtr>& tokensBefore)
{
    MenuModel menu;
    for (const State::DateItem& item : State::dateItems(context))
        menu.addItem(item.title, item.keyPath, item.enabled);
    QList<platform::ObjectPtr> dateTokens;
    for (const platform::ObjectPtr& token : tokensBefore) {
        // Tokens are reduced to their roots, because the current token is a root too and
        // addCustomTokens() compares by pointer.
        platform::ObjectPtr root = ComVantorel_FerloConditionTokens::rootToken(token);
        const auto custom = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(root);
        // Custom tokens of other types are left out, since they capture no date.
        if (custom && custom->customTokenType() == dateTokenType)
            dateTokens.append(std::move(root));
    }
    const platform::ObjectPtr current
        = state.dateChoice == State::DateChoice::customToken ? dateTokenRoot(state) : nullptr;
    if (current || !dateTokens.isEmpty()) {
        addCustomTokens(menu, dateTokens, current);
    } else if (state.dateChoice == State::DateChoice::customToken) {
        // A token no row defines any more still shows what the condition holds.
        menu.addSeparator();
        // The same value that dateValue() gives when the token has no root, so this item is the
        // one selected.
        menu.addItem(tokenTitle(state.dateToken), customTokenDateValue);
    }
    menu.addSeparator();
    menu.addItem(tr("specific date"), specificDateValue);
    return menu;
}

QVariant ComVantorel_FerloConditionMenus::dateValue(const State& state)
{
    switch (state.dateChoice) {
    case State::DateChoice::keyPath: return state.dateKeyPath;
    case State::DateChoice::customToken:
        // The root token itself is the value, matching the items made by addCustomTokens(); the
        // fixed string stands in when there is no root.
        if (const platform::ObjectPtr root = dateTokenRoot(state))
            return tokenValue(root);
        return customTokenDateValue;
    case State::DateChoice::specificDate: return specificDateValue;
    }
    return specificDateValue;
}

platform::ObjectPtr ComVantorel_FerloConditionMenus::dateTokenRoot(const State& state)
{
    // Only a proxy token can refer to a custom token, so any other value ends here before the
    // lookup.
    if (!state.dateToken.as<ComVantorel_FerloPredicateProxyToken>())
        return nullptr;
    return ComVantorel_FerloConditionTokens::referencedRoot(state.dateToken.toObject());
}

QString ComVantorel_FerloConditionMenus::tokenTitle(const platform::Value& token)
{
    const auto proxy = token.as<ComVantorel_FerloPredicateProxyToken>();
    // A value that is no proxy shows its description; a proxy shows its display value, or its name
    // when that is empty.
    if (!proxy)
        return token.description();
    return proxy->displayValue().isEmpty() ? proxy->name() : proxy->displayValue();
}
