#pragma once

#include "pane/editor/rows/CriteriaValueState.h"

#include "platform/core/Object.h"
#include "platform/ui/MenuModel.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVariant>

class ComVantorel_FerloCompoundCriteriaController;
class ComVantorel_FerloRuleSchema;
class ComVantorel_FerloSimpleCriteriaController;

// What the pop-ups of the condition rows offer, as menu models, so that
// their shapes are tested without a widget. Each item's value is what the
// controller takes back: an attribute key or custom token, an operator key,
// a group tag, a target, a list index or a ranking direction.
class ComVantorel_FerloConditionMenus {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloConditionMenus)

public:
    // The value of the "Any File" item: the vocabulary's own name of that entry.
    static QString anyFileValue();
    // Values of the date pop-up's items beyond the vocabulary's key paths.
    static inline const QString customTokenDateValue = QStringLiteral("ferlo-custom-token");
    static inline const QString specificDateValue = QStringLiteral("ferlo-specific-date");

    // The value of the "Other…" item, which opens the attribute picker.
    static inline const QString otherAttributeValue = QStringLiteral("ferlo-other-attribute");

    // What the attribute pop-up offers beyond the vocabulary: the row's
    // attribute (a key, or a custom token), the catalogue attributes the
    // sheet lists and the custom tokens earlier rows capture.
    struct AttributeChoices {
        QString currentKey;
        QStringList catalogueKeys;
        QList<platform::ObjectPtr> customTokens;
        platform::ObjectPtr currentToken;
    };

    // The vocabulary's attributes in its order, "Any File" and a separator
    // where it names them. "OpenMeta Tags" shows only where its tool is set
    // up, or when the current key is that attribute, so no stored condition
    // loses its attribute. Then a separator and the custom tokens (those
    // given and the current one), one item per token valued by tokenValue(),
    // titled and sorted by display value. Then a separator and the
    // catalogue attributes (those given and the current key when it is
    // one), each by its catalogue title, "attribute unavailable" and
    // disabled when the catalogue no longer has it; last a separator and
    // "Other…".
    static platform::ui::MenuModel attributeMenu(const ComVantorel_FerloRuleSchema& schema,
                                                 const AttributeChoices& choices);
    static platform::ui::MenuModel attributeMenu(const ComVantorel_FerloRuleSchema& schema, const QString& currentKey,
                                                 const QStringList& catalogueKeys = {});
    // The attribute pop-up's value of a custom token item, and the token
    // such a value holds (null for a key's value).
    static QVariant tokenValue(const platform::ObjectPtr& token);
    static platform::ObjectPtr tokenOfValue(const QVariant& value);
    // The title of a catalogue attribute key; empty when the catalogue
    // does not have it.
    static QString catalogueAttributeTitle(const QString& key);
    // The attribute's title as its menu shows it ("Any File" for the empty key).
    static QString attributeTitle(const ComVantorel_FerloRuleSchema& schema, const QString& key);
    static platform::ui::MenuModel operatorMenu(const ComVantorel_FerloSimpleCriteriaController& row);

    // "all" (tag 1), "any" (2), "none" (0).
    static platform::ui::MenuModel groupTypeMenu();
    // The six targets of a group by their values; those the group may not
    // test under its parents disabled.
    static platform::ui::MenuModel targetMenu(const ComVantorel_FerloCompoundCriteriaController& group);

    // The display values of a list operator, valued by their index.
    static platform::ui::MenuModel listMenu(const ComVantorel_FerloCriteriaValueState::Context& context);
    // The ranking directions, valued by the template's signed tags.
    static platform::ui::MenuModel rankingMenu(const ComVantorel_FerloCriteriaValueState::Context& context);
    // The template's dates (the tested attribute disabled), the custom date
    // tokens of earlier rows with the one the row holds (valued by their root
    // token), and "specific date". Key path items are valued by their key path.
    static platform::ui::MenuModel dateMenu(const ComVantorel_FerloCriteriaValueState::Context& context,
                                            const ComVantorel_FerloCriteriaValueState& state,
                                            const QList<platform::ObjectPtr>& tokensBefore = {});
    // The date menu's value for the state's choice.
    static QVariant dateValue(const ComVantorel_FerloCriteriaValueState& state);
    // The custom token whose capture the state's date stands for; none when
    // the date is no token's or its token is gone.
    static platform::ObjectPtr dateTokenRoot(const ComVantorel_FerloCriteriaValueState& state);
    // The custom token's title as the date pop-up shows it.
    static QString tokenTitle(const platform::Value& token);
};
