/*
 * Keeps a group row's pop-ups and words in step with the group's controller. refresh() reads the
 * type and target from the controller into the pop-ups; typeChosen() and targetChosen() carry a
 * choice the other way and emit changed(). The accessible names are built from the words the row
 * shows, so each of these paths renames the controls once the texts have settled. The controller
 * is held by reference and must outlive the row.
 */
#include "pane/editor/rowviews/GroupRowContent.h"

#include "pane/common/pickers/PickerContext.h"

#include "pane/editor/rowviews/ConditionMenus.h"

#include "pane/editor/rows/CompoundCriteriaController.h"

#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

using Menus = ComVantorel_FerloConditionMenus;
using Adapter = platform::ui::ComboBoxMenuAdapter;

ComVantorel_FerloGroupRowContent::ComVantorel_FerloGroupRowContent(
    ComVantorel_FerloCompoundCriteriaController& group, QWidget* parent)
    : ComVantorel_FerloConditionRowContent(parent), group_(group)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    typePopUp_ = new platform::ui::SharedWidthComboBox(this);
    description_ = new QLabel(this);
    targetPopUp_ = new platform::ui::SharedWidthComboBox(this);
    layout->addWidget(typePopUp_);
    layout->addWidget(description_);
    layout->addWidget(targetPopUp_);
    layout->addStretch(1);
    connect(typePopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloGroupRowContent::typeChosen);
    connect(targetPopUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloGroupRowContent::targetChosen);
    refresh();
}

void ComVantorel_FerloGroupRowContent::setInSmartFolder(bool inSmartFolder)
{
    inSmartFolder_ = inSmartFolder;
    // The flag changes the words, the target's visibility and, through rowTitle(), both accessible
    // names, so the whole row is brought up to date.
    refresh();
}

void ComVantorel_FerloGroupRowContent::refresh()
{
    Adapter::fill(*typePopUp_, Menus::groupTypeMenu(), group_.typeTag());
    // The menu is built anew from the group each time, because the targets it may test depend on
    // where it stands. The current target goes in as quint64, the form targetChosen() reads back.
    Adapter::fill(*targetPopUp_, Menus::targetMenu(group_), quint64(group_.predicateTarget()));
    targetPopUp_->setVisible(!inSmartFolder_);
    description_->setText(inSmartFolder_ ? tr("of the following conditions are met")
                                         : tr("of the following conditions are met for"));
    nameControls();
}

void ComVantorel_FerloGroupRowContent::typeChosen()
{
    // Without a selected value the group keeps the type it has.
    if (const std::optional<QVariant> tag = Adapter::selectedValue(*typePopUp_))
        group_.setTypeTag(tag->toInt());
    nameControls();
    emit changed();
}

void ComVantorel_FerloGroupRowContent::targetChosen()
{
    const std::optional<QVariant> target = Adapter::selectedValue(*targetPopUp_);
    using Target = ComVantorel_FerloCompoundCriteriaController::PredicateTarget;
    // The group may refuse a target. The pop-up then returns to the one the group still has, and
    // this must come before nameControls(), which reads the pop-up's text.
    if (target && !group_.setPredicateTarget(Target(target->toULongLong())))
        Adapter::select(*targetPopUp_, quint64(group_.predicateTarget()));
    nameControls();
    emit changed();
}

QString ComVantorel_FerloGroupRowContent::rowTitle() const
{
    // With "All" chosen this reads "All of the following conditions are met for" and then the
    // target's text, or in a smart folder just "All of the following conditions are met". The flag
    // is asked and not the pop-up's isVisible(), which is also false while the window is not
    // shown.
    const QString words = typePopUp_->currentText() + QLatin1Char(' ') + description_->text();
    return inSmartFolder_ ? words : words + QLatin1Char(' ') + targetPopUp_->currentText();
}

void ComVantorel_FerloGroupRowContent::nameControls()
{
    const QString title = rowTitle();
    typePopUp_->setAccessibleName(tr("Group type: %1").arg(title));
    targetPopUp_->setAccessibleName(tr("Group target: %1").arg(title));
}

void ComVantorel_FerloGroupRowContent::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    // Every group offers the same types and targets: measured once a sheet.
    typePopUp_->setSizeCache(context.popUpSizes);
    targetPopUp_->setSizeCache(context.popUpSizes);
    // The row is refreshed only if the flag really changed; otherwise a new context leaves the
    // pop-ups' items alone.
    if (inSmartFolder_ != context.inSmartFolder)
        setInSmartFolder(context.inSmartFolder);
}
