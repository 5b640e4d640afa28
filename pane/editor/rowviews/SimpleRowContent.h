#pragma once

#include "pane/editor/rowviews/ConditionRowContent.h"
#include "platform/ui/SharedWidthComboBox.h"

#include "platform/core/Object.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ComVantorel_FerloConditionValueArea;
class ComVantorel_FerloSimpleCriteriaController;
class ComVantorel_FerloSpotlightAttributeController;
class QComboBox;

// A single condition row's content: the attribute pop-up, the operator
// pop-up (hidden for "Any File" and for types with fewer than two
// operators, whose rows are invalid) and the value area of the operator's
// value type. Choosing another attribute keeps, per type, the operator last
// chosen in the row (the controller's cache) and swaps the value controls.
// "Other…" opens the sheet's attribute picker; the picked attribute joins
// the sheet's catalogue attributes and becomes the row's. Cancelled, or
// without a picker, the row keeps its attribute.
//
// The custom tokens the rows above capture are offered too, each standing
// for the value it captured. Which rows lie above changes as rows are
// added and moved, so the token items are brought up to date when the
// list is about to be used. On the sheet's custom-token notices a row
// testing a token shows its new name; when its token was deleted the row
// starts over as a new row (first attribute, empty value) and reports the
// change.
//
// Changing the attribute or operator of a row that holds a match pattern
// goes through the row's change check first: its custom tokens would stop
// being captured.
class ComVantorel_FerloSimpleRowContent final : public ComVantorel_FerloConditionRowContent {
    Q_OBJECT

public:
    ComVantorel_FerloSimpleRowContent(ComVantorel_FerloSimpleCriteriaController& row, QWidget* parent);

    QString rowTitle() const override;
    void refresh() override;
    void setPickerContext(const ComVantorel_FerloPickerContext& context) override;

    QComboBox* attributePopUp() const { return attributePopUp_; }
    QComboBox* operatorPopUp() const { return operatorPopUp_; }
    ComVantorel_FerloConditionValueArea* valueArea() const { return valueArea_; }

private:
    // A custom-token notice: `deleted` lists the tokens no longer defined.
    void customTokensChanged(const QList<platform::ObjectPtr>& deleted);
    bool isTokenGone(const QList<platform::ObjectPtr>& deleted) const;
    void attributeChosen();
    void chooseOtherAttribute();
    // With `withTokens`, the custom tokens of the rows above (but those in
    // `deleted`) are listed; without, only the row's own.
    void fillAttributes(bool withTokens = false, const QList<platform::ObjectPtr>& deleted = {});
    void operatorChosen();
    // Runs `change` of attribute or operator, after the sheet's question
    // when the row's pattern captures custom tokens other rows use.
    void changeChecked(std::function<void()> change);
    // The operator pop-up and the value area for the row's attribute and operator.
    void showOperatorAndValue();
    void edited();
    void nameControls();

    ComVantorel_FerloSimpleCriteriaController& row_;
    platform::ui::SharedWidthComboBox* attributePopUp_ = nullptr;
    platform::ui::SharedWidthComboBox* operatorPopUp_ = nullptr;
    ComVantorel_FerloConditionValueArea* valueArea_ = nullptr;
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker_;
    std::shared_ptr<QStringList> catalogueAttributes_;
    std::function<QList<platform::ObjectPtr>(const QWidget*)> tokensBefore_;
    std::function<QList<platform::ObjectPtr>()> definedTokens_;
    QMetaObject::Connection tokenNotices_[3];
};
