/*
 * Ties one row of the rule sheet to the condition, group or action behind it. A factory sets the
 * model first and then calls connectView, which picks the row's content from whichever model is
 * set and wires the view's signals; the reverse order would give an empty row. Edits arrive in
 * contentChanged, which brings the options button and summary up to date and then tells the owner.
 * The owner reads the result back through action, the token lists and the summary. Member rows of
 * a group borrow their criteria from the tree that the top-level row received.
 */
#include "pane/editor/RuleRowController.h"

#include "model/actions/Action.h"
#include "model/rules/RuleSchema.h"
#include "pane/common/rowbase/RuleRowOwner.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionRowContent.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TiledView.h"
#include "platform/ui/ValueDisplay.h"

#include <QToolButton>

namespace {

using RuleRow = ComVantorel_FerloRuleRowController;
using View = ComVantorel_FerloRuleRowView;
using Texts = ComVantorel_FerloVocabularyTexts;

QWidget* preservedContent(const QString& text, QWidget* parent)
{
    auto* display = new platform::ui::ValueDisplay(parent);
    display->setText(text);
    // An empty text would leave the display without an accessible name, so it gets a fixed one.
    display->setAccessibleName(text.isEmpty() ? ComVantorel_FerloRuleRowController::tr("Empty action") : text);
    return display;
}

// A tag that is neither any nor none reads as "All".
QString groupText(int typeTag)
{
    switch (typeTag) {
    case ComVantorel_FerloCompoundCriteriaController::anyTag:
        return ComVantorel_FerloRuleRowController::tr("Any of the following are true");
    case ComVantorel_FerloCompoundCriteriaController::noneTag:
        return ComVantorel_FerloRuleRowController::tr("None of the following are true");
    default:
        return ComVantorel_FerloRuleRowController::tr("All of the following are true");
    }
}

// Joins attribute, operator and value with spaces: an attribute shown as "Name", an operator shown
// as "contains" and the value text "draft" give "Name contains draft". A missing operator or an
// empty value text is left out, so no stray space appears.
QString simpleText(const ComVantorel_FerloSimpleCriteriaController& simple, const ComVantorel_FerloRuleSchema& schema)
{
    if (simple.isAnyFile())
        return ComVantorel_FerloRuleRowController::tr("Any file");
    const std::optional<qsizetype> index = schema.indexOfAttribute(simple.attributeKey());
    // An attribute the schema does not list falls back to the condition's own name for it; an
    // operator without a display name shows its key.
    QStringList words{index ? Texts::translated(schema.attributeDisplayNameAtIndex(*index)) : simple.attributeName()};
    if (simple.operatorKey()) {
        const std::optional<QString> name = schema.operatorDisplayNameForKey(*simple.operatorKey());
        words.append(name ? Texts::translated(*name) : *simple.operatorKey());
    }
    if (!simple.valueState().text.isEmpty())
        words.append(simple.valueState().text);
    return words.join(QLatin1Char(' '));
}

} // namespace

// The owner is kept by reference and called from signal handlers, so it must outlive the row.
RuleRow::ComVantorel_FerloRuleRowController(View* view, ComVantorel_FerloRuleRowOwner& owner)
    : platform::ui::TiledViewItem(view), owner_(owner)
{
}

// The popover is parented to the sheet's window, not to this row, so without this it would stay
// behind when the row goes. The pointer is already null if the window deleted it first.
RuleRow::~ComVantorel_FerloRuleRowController()
{
    if (popover_)
        delete popover_.data();
}

RuleRow* RuleRow::makeConditionRow(CriteriaPtr criteria, ComVantorel_FerloRuleRowOwner& owner)
{
    auto* row = new RuleRow(new View(View::Kind::condition), owner);
    // The plain pointer has to be taken before the move, which leaves the parameter empty. It must
    // also be set before connectView, which chooses the content by it.
    row->criteria_ = criteria.get();
    row->ownedCriteria_ = std::move(criteria);
    row->connectView();
    row->addMemberRows();
    return row;
}

RuleRow* RuleRow::makePreservedActionRow(PreservedActionPtr action, ComVantorel_FerloRuleRowOwner& owner)
{
    auto* row = new RuleRow(new View(View::Kind::action), owner);
    row->action_ = std::move(action);
    row->connectView();
    return row;
}

RuleRow* RuleRow::makeEditableActionRow(EditableActionPtr action, ComVantorel_FerloRuleRowOwner& owner)
{
    auto* row = new RuleRow(new View(View::Kind::action), owner);
    row->editable_ = std::move(action);
    row->connectView();
    return row;
}

// Builds the rows below a group depth first, each inserted at the index of its criteria so that
// both orders agree. Criteria without subitems end the recursion.
void RuleRow::addMemberRows()
{
    if (!criteria_)
        return;
    for (qsizetype index = 0; index < criteria_->subitemCount(); ++index) {
        auto* member = new RuleRow(new View(View::Kind::condition), owner_);
        // The member gets the plain pointer but no ownedCriteria_: its criteria belong to the
        // enclosing tree and must stay alive as long as the member uses them.
        member->criteria_ = criteria_->subitemAt(index);
        member->connectView();
        member->addMemberRows();
        insertSubitem(member, int(index));
    }
}

void RuleRow::connectView()
{
    View* view = rowView();
    // Null for an action row, and also when no editing content exists for the criteria; the row
    // then falls back to the plain display below.
    ComVantorel_FerloConditionRowContent* condition
        = criteria_ ? ComVantorel_FerloConditionRowContent::create(*criteria_, view) : nullptr;
    ComVantorel_FerloRowContent* editing = condition;
    if (condition) {
        condition->setPickerContext(owner_.pickerContext());
        // The content passes the change in as a callback and the owner decides when to run it, so
        // the change can wait for the user's answer.
        condition->setChangeCheck([this](std::function<void()> proceed) {
            owner_.askBeforeDroppingTokens(
                *this,
                {tr("Change Condition"),
                 tr("This condition contains a custom token that is being used by some actions. Continuing will "
                    "remove it from the patterns where it is used."),
                 tr("This condition contains tokens that are being used by some actions. Continuing will remove "
                    "them from the patterns where they are used.")},
                std::move(proceed));
        });
    }
    if (editable_) {
        actionContent_ = ComVantorel_FerloActionRowContent::create(*editable_, view);
        actionContent_->setAlertService(owner_.alertService());
        actionContent_->valueArea()->setPickerContext(owner_.pickerContext());
        editing = actionContent_;
    }
    QWidget* content = editing;
    if (editing) {
        connect(editing, &ComVantorel_FerloRowContent::changed, this, &RuleRow::contentChanged);
        connect(editing, &ComVantorel_FerloRowContent::layoutChanged, this, &RuleRow::contentLayoutChanged);
    } else {
        // This text is taken once, as nothing in a preserved row's display can be edited.
        const QString text = criteria_ ? summary() : (action_ ? action_->displayText(owner_.schema()) : QString());
        content = preservedContent(text, view);
    }
    view->setContent(content);
    connect(view, &View::addRequested, this, [this](bool group) { owner_.addRowAfter(*this, group); });
    // The row may be deleted by its removal: not inside its own button's click.
    connect(view, &View::removeRequested, this, [this] { owner_.removeRow(*this); }, Qt::QueuedConnection);
    connect(view, &View::optionsRequested, this, &RuleRow::showOptions);
    // A preserved condition's options say why it cannot be edited here.
    if (auto* preserved = dynamic_cast<ComVantorel_FerloPreservedCriteriaController*>(criteria_)) {
        const QString text = preserved->displayText();
        const QString reason = preserved->reason();
        // The texts are captured by value because the maker runs later, when the options are first
        // opened. A reason "R" and a text "T" show as "R: T"; without a reason the text stands
        // alone.
        setAccessoryMaker([text, reason] {
            auto* display = new platform::ui::ValueDisplay;
            display->setText(reason.isEmpty() ? text : reason + QStringLiteral(": ") + text);
            display->setAccessibleName(tr("Why this condition is kept as stored"));
            display->setMinimumWidth(320);
            return display;
        });
    }
    // So does a preserved action that cannot run here.
    if (action_ && !action_->reason().isEmpty()) {
        const QString kind = action_->kindName(owner_.schema());
        const QString reason = action_->reason();
        content->setToolTip(reason);
        content->setAccessibleDescription(reason);
        setAccessoryMaker([kind, reason] {
            auto* display = new platform::ui::ValueDisplay;
            display->setText(kind + QStringLiteral(": ") + reason);
            display->setAccessibleName(tr("Why this action cannot run here"));
            display->setMinimumWidth(320);
            return display;
        });
    }
    refreshActionOptions();
    // Must follow the creation of the content, since an editable action's summary is the title its
    // content gives.
    refreshSummary();
}

// The order matters: a stale panel is dismissed first, because refreshActionOptions leaves the
// button alone while a popover is open, and the owner is told last, so it finds the new summary in
// place.
void RuleRow::contentChanged()
{
    // A panel of the former kind would edit options the row no longer shows.
    if (editable_ && popover_ && popoverKind_ != editable_->actionName())
        hideOptions();
    refreshActionOptions();
    refreshSummary();
    owner_.rowWasEdited(*this);
}

void RuleRow::contentLayoutChanged()
{
    // A row that has not been inserted yet has no tiled view, as during connectView; there is
    // nothing to lay out then.
    if (tiledView())
        tiledView()->tile();
}

View* RuleRow::rowView() const
{
    return static_cast<View*>(view());
}

// A row with no model at all counts as invalid.
bool RuleRow::isValid() const
{
    if (criteria_)
        return criteria_->isValid();
    return editable_ ? editable_->isValid() : action_ && action_->isValid();
}

std::shared_ptr<ComVantorel_FerloAction> RuleRow::action() const
{
    if (action_)
        return action_->action();
    if (!editable_)
        return nullptr;
    ComVantorel_FerloActionPtr built = editable_->action();
    const ComVantorel_FerloActionPtr& stored = editable_->storedAction();
    // When the edited action equals the stored one, the stored object itself is returned, so an
    // untouched row gives back the same action and not a new equal one. The result may be null,
    // for a row without an action or when none could be built.
    if (built && stored && built->isEqual(*stored))
        return stored;
    return built;
}

// Unlike contentChanged, this does not call rowWasEdited itself, so the owner can refresh rows
// without reporting each one as edited. Rows without editable action content are left as they are.
void RuleRow::refreshAction()
{
    if (!actionContent_)
        return;
    actionContent_->refresh();
    refreshActionOptions();
    refreshSummary();
}

void RuleRow::refreshActionOptions()
{
    if (!editable_)
        return;
    View* view = rowView();
    // Read before setHasOptions, so that the comparison below asks for a new layout only when the
    // button really appeared or vanished.
    const bool hadOptions = view->hasVisibleOptions();
    view->setHasOptions(editable_->optionsPanel() != ComVantorel_FerloActionController::OptionsPanel::none);
    // A button that came or went takes its place in the Tab chain, as drawn.
    if (view->hasVisibleOptions() != hadOptions)
        contentLayoutChanged();
    // While the popover is open its button stays off; closing it asks again.
    if (!popover_ || !popover_->isOpen())
        rowView()->setOptionsEnabled(editable_->optionsEnabled());
}

// Rows marked as removed stay in the view for a while and must not be counted: with three items of
// which two are removed, one remains and the answer is true. Nested rows and rows outside a view
// answer false.
bool RuleRow::isLastItem() const
{
    if (parentItem() || !tiledView())
        return false;
    int remaining = 0;
    for (platform::ui::TiledViewItem* item : tiledView()->items())
        if (!tiledView()->isRemoved(item))
            ++remaining;
    return remaining < 2;
}

// Needs only the criteria and the schema, no row. A group is described by its own heading without
// its members, and criteria of an unknown kind give an empty string.
QString RuleRow::describe(const ComVantorel_FerloCriteriaController& criteria,
                          const ComVantorel_FerloRuleSchema& schema)
{
    if (auto* preserved = dynamic_cast<const ComVantorel_FerloPreservedCriteriaController*>(&criteria))
        return preserved->displayText();
    if (auto* group = dynamic_cast<const ComVantorel_FerloCompoundCriteriaController*>(&criteria))
        return groupText(group->typeTag());
    if (auto* simple = dynamic_cast<const ComVantorel_FerloSimpleCriteriaController*>(&criteria))
        return simpleText(*simple, schema);
    return QString();
}

QString RuleRow::summary() const
{
    if (criteria_)
        return describe(*criteria_, owner_.schema());
    if (actionContent_)
        return actionContent_->rowTitle();
    return action_ ? action_->displayText(owner_.schema()) : QString();
}

void RuleRow::refreshSummary()
{
    rowView()->setSummary(summary());
}

// A group gives empty lists here, as its members report their tokens through their own rows;
// counting them in the group too would list them twice.
ComVantorel_FerloRowTokenRules::RowTokens RuleRow::ownTokens() const
{
    if (criteria_ && !criteria_->isCompound())
        return {criteria_->customMatchTokens(), criteria_->referencedCustomMatchTokens()};
    if (action_)
        return {action_->customTokenDefinitions(), action_->usedCustomTokens()};
    if (editable_)
        return {editable_->customTokenDefinitions(), editable_->usedCustomTokens()};
    return {};
}

QList<platform::ObjectPtr> RuleRow::ownDefinitions() const
{
    if (criteria_ && !criteria_->isCompound())
        return criteria_->customTokenDefinitions();
    if (editable_)
        return editable_->customTokenDefinitions();
    return action_ ? action_->customTokenDefinitions() : QList<platform::ObjectPtr>();
}

// Each item is cast to a rule row without a check, so nothing else may be inserted below one.
QList<platform::ObjectPtr> RuleRow::treeDefinitions()
{
    QList<platform::ObjectPtr> tokens;
    enumerateTree([&](platform::ui::TiledViewItem* item) { tokens += static_cast<RuleRow*>(item)->ownDefinitions(); });
    return tokens;
}

void RuleRow::setAccessoryMaker(AccessoryMaker maker)
{
    accessoryMaker_ = std::move(maker);
    // A popover that already exists keeps the button, because its maker has been used up by then
    // and would look like no options.
    rowView()->setHasOptions(accessoryMaker_ != nullptr || popover_);
}

// Opens the row's options, building the panel on first use and showing the same popover again
// later. It does nothing without a sheet window, while the popover is open, or when an editable
// action has its options turned off.
void RuleRow::showOptions()
{
    QWidget* window = owner_.sheetWindow();
    if (!window)
        return;
    if (popover_ && popover_->isOpen())
        return;
    if (editable_) {
        if (!editable_->optionsEnabled())
            return;
        if (popover_ && popoverKind_ != editable_->actionName())
            delete popover_.data();
        if (!popover_) {
            // The guarded pointer lets the maker return null instead of touching content that has
            // been deleted.
            QPointer<ComVantorel_FerloActionRowContent> content = actionContent_;
            accessoryMaker_ = [content]() -> QWidget* { return content ? content->createOptionsPanel(nullptr) : nullptr; };
            popoverKind_ = editable_->actionName();
        }
    }
    if (!popover_) {
        if (!accessoryMaker_)
            return;
        popover_ = new platform::ui::Popover(window);
        popover_->setMotionSetting(owner_.motionSetting());
        // The exchange empties the maker before calling it, so each maker runs once; from then on
        // the popover holds the panel.
        popover_->setContent(std::exchange(accessoryMaker_, nullptr)());
        popover_->setObjectName(QStringLiteral("FerloRowOptions"));
        popover_->setAccessibleName(rowView()->optionsButton()->accessibleName());
        // The panel may have changed the row, so closing it counts as an edit. The button comes
        // back on only if the options are still enabled for the action as it now stands.
        connect(popover_, &platform::ui::Popover::closed, this, [this] {
            rowView()->optionsButton()->setEnabled(!editable_ || editable_->optionsEnabled());
            owner_.rowWasEdited(*this);
        });
    }
    // The button stays off while its popover is open; refreshActionOptions respects this, and the
    // closed handler ends it.
    rowView()->optionsButton()->setEnabled(false);
    popover_->open(rowView()->optionsButton());
}

void RuleRow::hideOptions()
{
    if (popover_ && popover_->isOpen())
        popover_->dismiss();
}

void RuleRow::tileWithIndex(int rowIndex)
{
    View* view = rowView();
    view->setSuppressTopBorder(rowIndex == 0);
    view->setSuppressBottomBorder(isBottomRow());
    view->setAddEnabled(true);
    // The only top-level condition or action cannot go (rows fading out do
    // not count): its minus is off rather than a button that only beeps.
    view->setRemoveEnabled(!(rowIndex == 0 && nestingLevel() == 0 && isLastItem()));
    // A group is counted one level deeper than it stands: at nesting level 1 a group compares 2
    // with the limit, a plain condition compares 1.
    if (criteria_)
        view->setAddGroupEnabled(nestingLevel() + (criteria_->isCompound() ? 1 : 0)
                                 <= ComVantorel_FerloCriteriaController::maxGroupNestingLevel);
}

// The deepest last row of the last top-level row: found without listing
// every row, which each of a large sheet's rows asks at every tiling.
bool RuleRow::isBottomRow() const
{
    if (!tiledView() || tiledView()->items().isEmpty())
        return false;
    const platform::ui::TiledViewItem* bottom = tiledView()->items().last();
    // Each step goes to the last member: if the last top-level row is a group ending in another
    // group whose last member is C, the walk stops at C.
    while (!bottom->subitems().isEmpty())
        bottom = bottom->subitems().last();
    return bottom == this;
}

// Puts the row's own buttons after the content's stops, in the order rowButtons gives. With stops
// add, field, menu and row buttons options, add, the result is field, menu, add: options was not
// among the stops and is not added.
QList<QWidget*> RuleRow::orderTabStops(QList<QWidget*> stops) const
{
    const QList<QToolButton*> buttons = rowView()->rowButtons();
    QList<QWidget*> ordered;
    // Tool buttons inside the content are not in the row's button list, so they keep their place
    // among the other stops.
    for (QWidget* stop : stops)
        if (!buttons.contains(qobject_cast<QToolButton*>(stop)))
            ordered.append(stop);
    for (QToolButton* button : buttons)
        if (stops.contains(button))
            ordered.append(button);
    return ordered;
}
