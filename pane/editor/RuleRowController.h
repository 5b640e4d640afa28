#pragma once

#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/PreservedActionController.h"
#include "pane/editor/rows/RowTokenRules.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TiledViewItem.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ComVantorel_FerloRuleRowOwner;
class ComVantorel_FerloRuleRowView;

// One row of the rule editor in its tiled view: a condition row holding a
// widget-free condition controller (a group's member rows are its sub-rows
// in the view, as its members are the group controller's), or an action
// row holding either an editable action controller (its content the kind
// pop-up and value controls) or, for an action the row cannot show and
// give back unchanged, a preserved one; with the row's widget
// (ComVantorel_FerloRuleRowView).
//
// A condition controller belongs either to its group's controller or, at
// the top of the list and while its row is being removed, to the row
// itself (ownedCriteria); the sheet moves the controllers between the two
// whenever rows move, so that a group builds its condition from exactly
// the rows shown in it.
//
// The plus, minus and options buttons go to the owning sheet; the options
// popover is made on first use from the row's accessory maker and kept. An
// editable action row makes its popover from the content's options panel
// of the shown kind, anew once the kind changed, and enables its options
// button as the controller's optionsEnabled() says after every edit.
class ComVantorel_FerloRuleRowController : public platform::ui::TiledViewItem {
    Q_OBJECT

public:
    using CriteriaPtr = ComVantorel_FerloCriteriaController::Ptr;
    using PreservedActionPtr = std::unique_ptr<ComVantorel_FerloPreservedActionController>;
    using EditableActionPtr = ComVantorel_FerloActionController::Ptr;
    using AccessoryMaker = std::function<QWidget*()>;

    // A condition row for `criteria` and, for a group, a sub-row for each
    // of its members (which the group keeps owning).
    static ComVantorel_FerloRuleRowController* makeConditionRow(CriteriaPtr criteria,
                                                                 ComVantorel_FerloRuleRowOwner& owner);
    // An action row the editor only shows and keeps as it stands.
    static ComVantorel_FerloRuleRowController* makePreservedActionRow(PreservedActionPtr action,
                                                                       ComVantorel_FerloRuleRowOwner& owner);
    // An action row the user edits.
    static ComVantorel_FerloRuleRowController* makeEditableActionRow(EditableActionPtr action,
                                                                      ComVantorel_FerloRuleRowOwner& owner);
    ~ComVantorel_FerloRuleRowController() override;

    bool isCondition() const { return criteria_ != nullptr; }
    ComVantorel_FerloCriteriaController* criteriaController() const { return criteria_; }
    // An action row holds exactly one of the two.
    ComVantorel_FerloPreservedActionController* preservedAction() const { return action_.get(); }
    ComVantorel_FerloActionController* editableAction() const { return editable_.get(); }
    ComVantorel_FerloActionRowContent* actionContent() const { return actionContent_; }
    // What the rule gets from an action row: a preserved row's stored
    // object, an editable row's new action, or the action it was opened
    // with while nothing changed it (so an unchanged rule saves byte for
    // byte); null for an empty row.
    std::shared_ptr<ComVantorel_FerloAction> action() const;
    // Shows the editable action's state again after the sheet's update();
    // a preserved row has nothing to show anew.
    void refreshAction();
    CriteriaPtr& ownedCriteria() { return ownedCriteria_; }
    ComVantorel_FerloRuleRowView* rowView() const;

    bool canHaveSubitems() const override { return criteria_ && criteria_->canHaveSubitems(); }
    bool isValid() const;
    // The only top-level row left of its list (rows going away not counted).
    bool isLastItem() const;
    // The row in words, for its buttons' names.
    QString summary() const;
    // A condition in words ("Name ends with pdf"; a group says how its
    // members combine).
    static QString describe(const ComVantorel_FerloCriteriaController& criteria,
                            const ComVantorel_FerloRuleSchema& schema);
    void refreshSummary();

    // The tokens of this row alone (a group's own are none: its members
    // are rows of their own), for moves; and for the deletion check, what
    // the row with its members defines.
    ComVantorel_FerloRowTokenRules::RowTokens ownTokens() const;
    QList<platform::ObjectPtr> ownDefinitions() const;
    QList<platform::ObjectPtr> treeDefinitions();

    void setAccessoryMaker(AccessoryMaker maker);
    void showOptions();
    void hideOptions();
    platform::ui::Popover* optionsPopover() const { return popover_; }

    // The content's controls, then the row's buttons as drawn.
    QList<QWidget*> orderTabStops(QList<QWidget*> stops) const override;

protected:
    void tileWithIndex(int rowIndex) override;

private:
    void contentChanged();
    void contentLayoutChanged();
    ComVantorel_FerloRuleRowController(ComVantorel_FerloRuleRowView* view, ComVantorel_FerloRuleRowOwner& owner);
    void connectView();
    void addMemberRows();
    void refreshActionOptions();
    bool isBottomRow() const;

    ComVantorel_FerloRuleRowOwner& owner_;
    ComVantorel_FerloCriteriaController* criteria_ = nullptr;
    CriteriaPtr ownedCriteria_;
    PreservedActionPtr action_;
    EditableActionPtr editable_;
    QPointer<ComVantorel_FerloActionRowContent> actionContent_;
    // The kind the kept popover's panel was made for.
    QString popoverKind_;
    AccessoryMaker accessoryMaker_;
    QPointer<platform::ui::Popover> popover_;
};
