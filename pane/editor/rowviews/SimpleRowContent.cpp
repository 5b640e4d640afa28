/*
 * Drives the attribute pop-up, operator pop-up and value area of one condition row from its
 * controller, which holds the actual condition. A user's choice is applied to the controller
 * inside changeChecked(), after which the controls are filled again from the controller, so a
 * refused choice falls back to what the row holds. changed() is emitted only when the controller
 * took the choice. The sheet's context supplies the attribute picker, the shared catalogue
 * attributes and the custom tokens, whose notices lead to customTokensChanged().
 */
#include "pane/editor/rowviews/SimpleRowContent.h"

#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/editor/rowviews/ConditionValueArea.h"

#include "model/files/FileData.h"
#include "model/rules/ConditionTokens.h"
#include "pane/tokens/CustomTokenNotifier.h"

#include "pane/editor/rows/SimpleCriteriaController.h"

#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/SharedWidthComboBox.h"

#include <QComboBox>
#include <QHBoxLayout>

#include <algorithm>

using Menus = ComVantorel_FerloConditionMenus;
using Adapter = platform::ui::ComboBoxMenuAdapter;

namespace {

// Whether `root` is among `tokens`, as itself or as the token one of them reads.
bool isAmong(const platform::ObjectPtr& root, const QList<platform::ObjectPtr>& tokens)
{
    // A token may stand for another one that it reads, so comparing pointers alone would miss such
    // a reference. The root is compared as well.
    return std::any_of(tokens.cbegin(), tokens.cend(), [&root](const platform::ObjectPtr& token) {
        return token == root || ComVantorel_FerloConditionTokens::rootToken(token) == root;
    });
}

} // namespace

ComVantorel_FerloSimpleRowContent::ComVantorel_FerloSimpleRowContent(ComVantorel_FerloSimpleCriteriaController& row,
                                                                     QWidget* parent)
    : ComVantorel_FerloConditionRowContent(parent), row_(row)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    attributePopUp_ = new platform::ui::SharedWidthComboBox(this);
    // Long lists scroll in a list rather than covering the screen.
    attributePopUp_->setMaxVisibleItems(20);
    operatorPopUp_ = new platform::ui::SharedWidthComboBox(this);
    valueArea_ = new ComVantorel_FerloConditionValueArea(row_.valueState(), this);
    layout->addWidget(attributePopUp_);
    layout->addWidget(operatorPopUp_);
    layout->addWidget(valueArea_, 1);
    connect(attributePopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloSimpleRowContent::attributeChosen);
    // The list is filled again, this time with the tokens of the rows above, just before the user
    // chooses from it.
    connect(attributePopUp_, &platform::ui::SharedWidthComboBox::aboutToChoose, this, [this] { fillAttributes(true); });
    connect(operatorPopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloSimpleRowContent::operatorChosen);
    connect(valueArea_, &ComVantorel_FerloConditionValueArea::edited, this, &ComVantorel_FerloSimpleRowContent::edited);
    connect(valueArea_, &ComVantorel_FerloConditionValueArea::shapeChanged, this,
            &ComVantorel_FerloConditionRowContent::layoutChanged);
    // Comes last because it fills and names all three controls, which must exist by then.
    refresh();
}

void ComVantorel_FerloSimpleRowContent::refresh()
{
    // The attribute comes first: the second call ends in nameControls(), which builds the row's
    // title from the text each pop-up shows at that time.
    fillAttributes();
    showOperatorAndValue();
}

void ComVantorel_FerloSimpleRowContent::fillAttributes(bool withTokens, const QList<platform::ObjectPtr>& deleted)
{
    // The row's own token is passed on even without `withTokens`, so that a row testing a token
    // can still show it as its current item.
    Menus::AttributeChoices choices;
    choices.currentKey = row_.attributeKey();
    choices.currentToken = row_.attributeToken();
    choices.catalogueKeys = catalogueAttributes_ ? *catalogueAttributes_ : QStringList();
    if (withTokens && tokensBefore_)
        for (const platform::ObjectPtr& token : tokensBefore_(this))
            if (!isAmong(token, deleted))
                choices.customTokens.append(token);
    // The order matters: a row with a token is selected by that token, then comes the "Any File"
    // item, and only then is the attribute key used.
    const QVariant current = choices.currentToken ? Menus::tokenValue(choices.currentToken)
                             : row_.isAnyFile()   ? QVariant(Menus::anyFileValue())
                                                  : QVariant(row_.attributeKey());
    Adapter::fill(*attributePopUp_, Menus::attributeMenu(row_.schema(), choices), current);
}

void ComVantorel_FerloSimpleRowContent::customTokensChanged(const QList<platform::ObjectPtr>& deleted)
{
    // Every row passes the notice to its value area, even one that tests no token itself, because
    // its value may use tokens too.
    valueArea_->customTokensChanged();
    // Other rows bring their lists up to date when they are next opened.
    if (!row_.attributeToken())
        return;
    if (!isTokenGone(deleted)) {
        // The token survived but may have a new name, so the list is rebuilt and the accessible
        // names, which contain that name, follow. The deleted tokens are passed along to keep them
        // out of the list.
        fillAttributes(true, deleted);
        nameControls();
        return;
    }
    // The controller is reset before the controls are filled from it, and the change is announced
    // last, when row and controls agree.
    row_.startOver();
    refresh();
    emit changed();
}

bool ComVantorel_FerloSimpleRowContent::isTokenGone(const QList<platform::ObjectPtr>& deleted) const
{
    const platform::ObjectPtr token = row_.attributeToken();
    // A token also counts as deleted when it reads a token in the list. Without a function that
    // names the defined tokens, this check alone decides.
    if (isAmong(token, deleted))
        return true;
    // A token no row defines any more is gone too, however that came about.
    return definedTokens_ && !definedTokens_().contains(token);
}

void ComVantorel_FerloSimpleRowContent::showOperatorAndValue()
{
    const platform::ui::MenuModel operators = Menus::operatorMenu(row_);
    Adapter::fill(*operatorPopUp_, operators, row_.operatorKey().value_or(QString()));
    // The old state is read before setVisible() changes it. isHidden() tells whether the control
    // itself was hidden, whereas isVisible() would also be false while a parent is not shown.
    // Going from an attribute with a shown value to "Any File" gives hadValue true and valueShown
    // false, so layoutChanged() is emitted.
    const bool hadOperators = !operatorPopUp_->isHidden();
    const bool hadValue = !valueArea_->isHidden();
    const bool operatorsShown = !operators.isEmpty();
    const bool valueShown = !row_.isAnyFile();
    operatorPopUp_->setVisible(operatorsShown);
    valueArea_->setVisible(valueShown);
    valueArea_->showValue(row_.valueContext());
    nameControls();
    if (hadOperators != operatorsShown || hadValue != valueShown)
        emit layoutChanged();
}

void ComVantorel_FerloSimpleRowContent::attributeChosen()
{
    const QVariant selected = Adapter::selectedValue(*attributePopUp_).value_or(QVariant());
    const platform::ObjectPtr token = Menus::tokenOfValue(selected);
    const QString key = token ? QString() : selected.toString();
    if (key == Menus::otherAttributeValue)
        return chooseOtherAttribute();
    changeChecked([this, token, key] {
        bool taken = true;
        if (token)
            taken = row_.selectAttributeToken(token);
        else if (key == Menus::anyFileValue())
            row_.selectAnyFile();
        else
            taken = row_.selectAttribute(key);
        // Runs for a refused choice too, which puts the pop-up back on the attribute the row still
        // has.
        refresh();
        if (taken)
            emit changed();
    });
}

// A change has to bring the controls up to date itself: the refresh() below runs only when
// runChecked() returned false, and then shows the row as it was.
void ComVantorel_FerloSimpleRowContent::changeChecked(std::function<void()> change)
{
    // Only a pattern captures custom tokens: other rows change at once.
    if (row_.valueType() != ComVantorel_FerloCriteriaValueState::patternValueType) {
        change();
        return;
    }
    // Until the user agreed the pop-ups show what the row holds.
    if (!runChecked(std::move(change)))
        refresh();
}

void ComVantorel_FerloSimpleRowContent::chooseOtherAttribute()
{
    // Until a choice arrives the pop-up shows the attribute the row has.
    fillAttributes();
    if (!attributePicker_)
        return;
    // The picker answers through a callback, by which time the row may have been removed, hence
    // the weak pointer. An empty answer leaves the row untouched.
    QPointer<ComVantorel_FerloSimpleRowContent> self(this);
    attributePicker_->runForWindow(attributePopUp_, [self](const std::optional<ComVantorel_FerloPickerRow>& picked) {
        if (!self || !picked)
            return;
        // The picker's key has no prefix. The one added here tells built-in attributes from
        // Spotlight ones in the key the row stores.
        const QString key = (picked->builtIn ? ComVantorel_FerloFileData::builtInPrefix
                                             : ComVantorel_FerloFileData::spotlightPrefix)
                          + picked->key;
        // The row is tested again, since this change may wait for the user's agreement.
        self->changeChecked([self, key] {
            if (!self || !self->row_.selectAttribute(key))
                return;
            // The attribute joins the catalogue before refresh(), so that the list filled there
            // already contains it. Only an attribute the row accepted is added.
            if (self->catalogueAttributes_)
                ComVantorel_FerloPickerContext::addCatalogueAttribute(*self->catalogueAttributes_, key);
            self->refresh();
            emit self->changed();
        });
    });
}

void ComVantorel_FerloSimpleRowContent::operatorChosen()
{
    // No selected item means there is nothing to apply, for example when the operator list is
    // empty.
    const std::optional<QVariant> key = Adapter::selectedValue(*operatorPopUp_);
    if (!key)
        return;
    changeChecked([this, key = key->toString()] {
        const bool taken = row_.selectOperatorKey(key);
        // The attribute is unaffected, so only the operator and the value controls are shown
        // again, also when the operator was refused.
        showOperatorAndValue();
        if (taken)
            emit changed();
    });
}

void ComVantorel_FerloSimpleRowContent::edited()
{
    // The title contains the value's text, so the names are renewed before others hear of the
    // edit.
    nameControls();
    emit changed();
}

QString ComVantorel_FerloSimpleRowContent::rowTitle() const
{
    // Hidden controls add no word and empty texts are removed, which avoids doubled spaces.
    // "Name", "contains" and "report" give "Name contains report", while an "Any File" row gives
    // just its attribute text.
    QStringList words{attributePopUp_->currentText()};
    if (!operatorPopUp_->isHidden())
        words.append(operatorPopUp_->currentText());
    if (!valueArea_->isHidden())
        words.append(valueArea_->valueText());
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

void ComVantorel_FerloSimpleRowContent::nameControls()
{
    const QString title = rowTitle();
    attributePopUp_->setAccessibleName(tr("Attribute: %1").arg(title));
    operatorPopUp_->setAccessibleName(tr("Operator: %1").arg(title));
    valueArea_->setRowTitle(title);
}

void ComVantorel_FerloSimpleRowContent::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    valueArea_->setPickerContext(context);
    attributePicker_ = context.attributePicker;
    // Rows list the same attributes and operators: each list is measured once a sheet.
    attributePopUp_->setSizeCache(context.popUpSizes);
    operatorPopUp_->setSizeCache(context.popUpSizes);
    // The list is shared by pointer, so an attribute that one row adds is there for the other rows
    // when they next fill their pop-ups.
    catalogueAttributes_ = context.catalogueAttributes;
    tokensBefore_ = context.customTokensBefore;
    definedTokens_ = context.customTokens;
    // A new context replaces the old one: without this, a second call would leave the earlier
    // notices connected and each would be handled twice. Disconnecting an empty connection does
    // nothing.
    for (const QMetaObject::Connection& notice : tokenNotices_)
        disconnect(notice);
    if (ComVantorel_FerloCustomTokenNotifier* notifier = context.tokenNotifier) {
        using Notifier = ComVantorel_FerloCustomTokenNotifier;
        // Added and modified tokens pass an empty list. isTokenGone() then relies on the set of
        // defined tokens.
        const auto changedTokens = [this] { customTokensChanged({}); };
        tokenNotices_[0] = connect(notifier, &Notifier::tokensAdded, this, changedTokens);
        tokenNotices_[1] = connect(notifier, &Notifier::tokensDeleted, this,
                                   &ComVantorel_FerloSimpleRowContent::customTokensChanged);
        tokenNotices_[2] = connect(notifier, &Notifier::tokenModified, this, changedTokens);
    }
    // The list filled earlier is rebuilt only if the context brought catalogue attributes or the
    // row tests a token.
    if ((catalogueAttributes_ && !catalogueAttributes_->isEmpty()) || row_.attributeToken())
        fillAttributes();
}
