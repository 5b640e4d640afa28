/*
 * Answers which custom tokens the rows of the open rule sheet define and use, and which uses a
 * removal would break. Nothing is cached: each query walks rows_() again, so the answers follow
 * the rows as they stand. fill() hands the queries to the pickers as callbacks, while usage() lays
 * the rows out in run order for lossOf() and undefinedUses(). After open(), notifier signals keep
 * the working copy's token register in step with tokens added and deleted.
 */
#include "pane/editor/SheetCustomTokens.h"

#include "model/tokens/FormatToken.h"
#include "pane/editor/RuleRowController.h"
#include "pane/common/pickers/SpotlightAttributeController.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "model/actions/Action.h"

#include <QHash>
#include <QSet>

using RuleRow = ComVantorel_FerloRuleRowController;

// rows and workingCopy are called without a check, so they must be set; an empty readBack is
// simply passed over.
ComVantorel_FerloSheetCustomTokens::ComVantorel_FerloSheetCustomTokens(
    RowList rows, WorkingCopy workingCopy, std::function<void()> readBack,
    std::shared_ptr<ComVantorel_FerloListPickerController::Cache> pickerCache, QObject* parent)
    : QObject(parent), rows_(std::move(rows)), workingCopy_(std::move(workingCopy)), readBack_(std::move(readBack)),
      attributePicker_(new ComVantorel_FerloSpotlightAttributeController(std::move(pickerCache), this))
{
}

void ComVantorel_FerloSheetCustomTokens::open(QObject* sheet)
{
    notifier_ = new Notifier(sheet);
    connect(notifier_, &Notifier::tokensAdded, this, &ComVantorel_FerloSheetCustomTokens::added);
    // After every row has let go of the deleted tokens: only then is it
    // plain which tokens nothing uses.
    connect(notifier_, &Notifier::tokensDeleted, this, &ComVantorel_FerloSheetCustomTokens::deleted,
            Qt::QueuedConnection);
}

void ComVantorel_FerloSheetCustomTokens::fill(ComVantorel_FerloPickerContext& context)
{
    // The callbacks hold a guarded pointer instead of this, so a context that outlives the object
    // gets empty lists rather than a call into freed memory.
    const QPointer<ComVantorel_FerloSheetCustomTokens> self(this);
    context.customTokens = [self] { return self ? self->definedTokens() : QList<platform::ObjectPtr>(); };
    context.customTokensBefore = [self](const QWidget* inRow) {
        return self ? self->tokensBefore(inRow) : QList<platform::ObjectPtr>();
    };
    context.customTokenInstancesBefore = [self](const QWidget* inRow) {
        return self ? self->instancesBefore(inRow) : QList<platform::ObjectPtr>();
    };
    context.dynamicTags = [self] { return self ? self->dynamicTags() : QList<platform::ObjectPtr>(); };
    context.referencedCustomTokens = [self] { return self ? self->referencedTokens() : QList<platform::ObjectPtr>(); };
    // When no picker can be shown, the callback still gets an empty answer, so the caller is not
    // left waiting for one.
    context.pickAttribute = [self](QWidget* anchor, ComVantorel_FerloPickerContext::AttributePicked picked) {
        if (!self || !self->attributePicker_ || !anchor) {
            if (picked)
                picked(std::nullopt);
            return;
        }
        self->attributePicker_->runForWindow(anchor, std::move(picked));
    };
}

// Format tokens are told apart by name, others only as objects. If two rows above both define a
// token named "date", the upper row's is the one offered.
QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::tokensBefore(const QWidget* inRow) const
{
    QList<platform::ObjectPtr> tokens;
    QSet<QString> names;
    for (RuleRow* row : rowsBefore(inRow)) {
        // A token captured again further down is offered once.
        for (const platform::ObjectPtr& token : row->ownDefinitions()) {
            const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token);
            const QString name = format ? format->name() : QString();
            if (tokens.contains(token) || (format && names.contains(name)))
                continue;
            names.insert(name);
            tokens.append(token);
        }
    }
    return tokens;
}

// Unlike tokensBefore(), this drops no repeats: a token defined in two rows above appears twice.
QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::instancesBefore(const QWidget* inRow) const
{
    QList<platform::ObjectPtr> tokens;
    for (RuleRow* row : rowsBefore(inRow))
        tokens += row->ownTokens().defined;
    return tokens;
}

// Stops at the row whose view is or contains inRow. For rows C1, C2, A1 and a widget in A1 the
// result is C1, C2; a null widget, or one in no row, gives all the rows.
QList<RuleRow*> ComVantorel_FerloSheetCustomTokens::rowsBefore(const QWidget* inRow) const
{
    QList<RuleRow*> before;
    // Conditions come first: a condition row stops before any action.
    for (RuleRow* row : rows_()) {
        const QWidget* view = row->rowView();
        if (view && inRow && (view == inRow || view->isAncestorOf(inRow)))
            break;
        before.append(row);
    }
    return before;
}

// rows_() lists the member rows of groups as well, so each row adds only its own definitions;
// treeDefinitions() would count the members twice.
QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::definedTokens() const
{
    QList<platform::ObjectPtr> tokens;
    for (RuleRow* row : rows_())
        tokens += row->ownDefinitions();
    return tokens;
}

// Lists each token once, in the order of first use.
QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::referencedTokens() const
{
    QList<platform::ObjectPtr> tokens;
    for (RuleRow* row : rows_())
        for (const platform::ObjectPtr& token : row->ownTokens().referenced)
            if (!tokens.contains(token))
                tokens.append(token);
    return tokens;
}

QList<platform::ObjectPtr> ComVantorel_FerloSheetCustomTokens::dynamicTags() const
{
    QList<platform::ObjectPtr> tags;
    // Condition rows and preserved actions have no editable controller and add no tags.
    for (RuleRow* row : rows_())
        if (const ComVantorel_FerloActionController* action = row->editableAction())
            tags += action->dynamicTags();
    return tags;
}

// Fills actionIndex, when given, with the place of each action row. Conditions are not entered
// there, as rowIndex() finds them by their controller.
ComVantorel_FerloCustomTokenUsage
ComVantorel_FerloSheetCustomTokens::usage(QHash<const RuleRow*, qsizetype>* actionIndex) const
{
    // In the order the rule runs its rows: a definition further down
    // does not save a use above it.
    ComVantorel_FerloCustomTokenUsage usage;
    for (RuleRow* row : rows_()) {
        if (row->isCondition()) {
            // A group appends its members with itself.
            if (!row->parentItem())
                usage.appendCriteria(*row->criteriaController());
            continue;
        }
        const std::shared_ptr<ComVantorel_FerloAction> action = row->action();
        // A row without an action still takes an empty place, so it too has an index to look up.
        const qsizetype at = action ? usage.appendAction(*action) : usage.appendRow({});
        if (actionIndex)
            actionIndex->insert(row, at);
    }
    return usage;
}

ComVantorel_FerloSheetCustomTokens::Loss ComVantorel_FerloSheetCustomTokens::lossOf(RuleRow& row) const
{
    QHash<const RuleRow*, qsizetype> actions;
    const ComVantorel_FerloCustomTokenUsage rows = usage(&actions);
    // The default must be -1, since 0 is a valid index and would name the first row.
    const qsizetype index = row.isCondition() ? rows.rowIndex(*row.criteriaController()) : actions.value(&row, -1);
    if (index < 0)
        return {};
    Loss loss;
    loss.used = ComVantorel_FerloCustomTokenUsage::lostTokens(rows.usesLostByRemoving(index));
    // The span makes a group count together with its members, which go away with it.
    loss.orphans = rows.removedTokens(index, rows.rowSpan(index));
    return loss;
}

QList<ComVantorel_FerloSheetCustomTokens::UndefinedUse> ComVantorel_FerloSheetCustomTokens::undefinedUses() const
{
    QHash<const RuleRow*, qsizetype> actions;
    const ComVantorel_FerloCustomTokenUsage rows = usage(&actions);
    // Turns the indices of usage() back into rows; a use whose index belongs to no row is left out
    // of the result.
    QHash<qsizetype, RuleRow*> rowAt;
    for (RuleRow* row : rows_())
        rowAt.insert(row->isCondition() ? rows.rowIndex(*row->criteriaController()) : actions.value(row, -1), row);
    QList<UndefinedUse> undefined;
    for (const ComVantorel_FerloCustomTokenUsage::Use& use : rows.usesWithoutDefinition())
        if (RuleRow* row = rowAt.value(use.row))
            undefined.append({row, use.tokens});
    return undefined;
}

void ComVantorel_FerloSheetCustomTokens::added(const Notifier::TokenList& tokens)
{
    // The working copy is fetched at each signal, and without one the tokens are ignored.
    if (const ComVantorel_FerloRulePtr rule = workingCopy_())
        for (const platform::ObjectPtr& token : tokens)
            if (token)
                rule->registerToken(token);
}

void ComVantorel_FerloSheetCustomTokens::deleted()
{
    const ComVantorel_FerloRulePtr rule = workingCopy_();
    if (!rule)
        return;
    // The rows must be read back before the cleanup: otherwise the rule would still hold the rows'
    // earlier content, and tokens they have since let go of would count as used.
    if (readBack_)
        readBack_();
    rule->unregisterUnusedTokens();
}
