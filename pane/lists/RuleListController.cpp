/*
 * Holds the rule list of the current folder and carries out the user's work on it. Rules have two
 * numberings: visible rows, as a search leaves them, and real indexes in the folder's whole list;
 * changes to the list are made by real index. New, pasted and imported rules meet in one insertion
 * routine, which also serves folders that are not shown. Changes are noted on the rule set, and
 * the pane is then asked to check the folder's deployment. The editor and questions answer through
 * callbacks, so what they need later is captured beforehand.
 */
#include "pane/lists/RuleListController.h"

#include "model/files/Common.h"
#include "pane/lists/FolderRuleFilter.h"
#include "pane/lists/RulePasteboard.h"
#include "pane/lists/RuleProblems.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

// Without a pane the controller uses its own fallback, so the other methods can use pane_ without
// a null test.
ComVantorel_FerloRuleListController::ComVantorel_FerloRuleListController(ComVantorel_FerloListsPane* pane,
                                                                         QObject* parent)
    : QObject(parent), pane_(pane ? pane : &fallbackPane_), selection_(&model_)
{
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] { validateRuleButtons(); });
    connect(&model_, &ComVantorel_FerloRuleListModel::nameEdited, this, &ComVantorel_FerloRuleListController::setRuleName);
    // Control held during the click applies the switch to every visible rule.
    connect(&model_, &ComVantorel_FerloRuleListModel::activeToggled, this, [this](int row, bool active) {
        toggleActive(row, active, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
}

// Shows the rules of the folder, or an empty list for a null folder. If loading throws, the folder
// still becomes the current one but has no rule set, so methods must test the set as well as the
// folder.
void ComVantorel_FerloRuleListController::loadRules(const FolderPtr& folder)
{
    const ComVantorel_FerloRuleSetPtr previous = model_.ruleSet();
    folder_ = folder;
    ComVantorel_FerloRuleSetPtr set;
    try {
        if (folder)
            set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    } catch (const std::exception& exception) {
        PemmetLog(QStringLiteral("Exception caught loading rules for folder %1: %2")
                      .arg(folder->path(), QString::fromLocal8Bit(exception.what())));
        pane_->showAlert(loadErrorTitle(), loadErrorText());
        set = nullptr;
    }
    model_.setRuleSet(set);
    if (!model_.currentRules().empty())
        selectVisibleRows({0});
    // Called even though selection changes do the same: an empty list may bring no selection
    // change, while the buttons also depend on the folder and its set.
    validateRuleButtons();
    // The set just left is validated once the event loop runs again, so the switch to the new
    // folder does not wait for it. The lambda's shared pointer keeps the set alive until then.
    if (previous)
        QTimer::singleShot(0, this, [previous] { previous->validateRules(); });
}

QList<int> ComVantorel_FerloRuleListController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selection_.selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Callers take the first entry as the topmost selected
    // row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<ComVantorel_FerloRuleListController::RulePtr> ComVantorel_FerloRuleListController::selectedRules() const
{
    std::vector<RulePtr> rules;
    for (int row : selectedRows())
        if (RulePtr rule = model_.ruleAt(row))
            rules.push_back(rule);
    return rules;
}

// Replaces the selection; rows outside the list are ignored, and an empty list of rows clears it.
void ComVantorel_FerloRuleListController::selectVisibleRows(const QList<int>& rows)
{
    QItemSelection wanted;
    for (int row : rows)
        if (row >= 0 && row < model_.rowCount())
            wanted.select(model_.index(row), model_.index(row));
    // The ranges are gathered first and applied in one step, so the buttons are not worked out
    // again for each row.
    selection_.select(wanted, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty() && rows.first() < model_.rowCount()) {
        // NoUpdate moves the current row without disturbing the selection just made.
        selection_.setCurrentIndex(model_.index(rows.first()), QItemSelectionModel::NoUpdate);
        emit rowRevealed(rows.first());
    }
}

QList<int> ComVantorel_FerloRuleListController::selectedRealIndexes()
{
    bool complete = true;
    const QList<int> indexes = model_.realIndexesForVisibleRows(selectedRows(), &complete);
    if (!complete) {
        // The number of indexes found is also the position of the first row that failed. With rows
        // 2, 5, 7 selected and one index answered, the rule at row 5 is named in the log.
        const RulePtr lost = model_.ruleAt(selectedRows().value(indexes.size()));
        PemmetLog(QStringLiteral("Could not determine real index for rule %1.").arg(lost ? lost->name() : QString()));
        pane_->showAlert(ruleErrorTitle(), ruleErrorText());
    }
    return indexes;
}

void ComVantorel_FerloRuleListController::reloadRules()
{
    model_.reload();
}

// Inserts the rules in their given order before the real index and selects them if the folder is
// shown. An index below 0 or beyond the end means the end.
void ComVantorel_FerloRuleListController::insertRules(std::vector<RulePtr> rules, const FolderPtr& folder, int index)
{
    if (!folder)
        return;
    const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    platform::Array list = set->rules();
    // Taken before anything is inserted; it limits the index and later shows whether the list
    // grew.
    const int count = int(list.count());
    QString warning;
    for (RulePtr& rule : rules) {
        QString message;
        // The filter's answer takes the place of the rule, so the loop below stores the filtered
        // one. A message means the rule goes in switched off; of several messages the last is
        // shown.
        rule = ComVantorel_FerloFolderRuleFilter::filterRule(*folder, rule, &message);
        if (!message.isEmpty()) {
            rule->setActive(false);
            warning = message;
        }
    }
    // Put off until the event loop runs, so the insertion is finished before the alert appears.
    if (!warning.isEmpty())
        alertLater(ruleWarningTitle(), warning);
    // With 5 rules, index 2 stays 2, while -1 and 9 both become 5.
    const int start = index < 0 || index > count ? count : index;
    // Each rule goes one place after the one before: two rules at start 2 land at 2 and 3.
    for (size_t offset = 0; offset < rules.size(); ++offset) {
        list.insert(start + qsizetype(offset), platform::Value(rules[offset]));
        // A set syncing with a shared file keeps its switches apart from the rules.
        set->setRuleActive(rules[offset], rules[offset]->isActive());
    }
    // Rules can also arrive in a folder that is not shown; the model and selection are then left
    // alone.
    if (folder == currentFolder()) {
        model_.reload();
        // With nothing inserted the selection is left as it is.
        if (int(list.count()) > count) {
            QList<int> inserted;
            for (int real = start; real < start + int(rules.size()); ++real)
                inserted.append(real);
            selectVisibleRows(model_.visibleRowsForRealIndexes(inserted));
        }
        validateRuleButtons();
    }
    set->dirty();
    pane_->validateDeploymentForFolder(folder);
}

// Removes by real index and, if the folder is shown, selects a neighbour of what went. Does
// nothing for a null folder, which is what removeRule() passes when the folder has gone.
void ComVantorel_FerloRuleListController::removeRulesAtIndexes(QList<int> indexes, const FolderPtr& folder)
{
    if (!folder || indexes.isEmpty())
        return;
    const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    platform::Array list = set->rules();
    std::sort(indexes.begin(), indexes.end());
    // Works from the highest index down, since each removal shifts the rules after it. For 1 and
    // 3, taking 3 first leaves 1 correct.
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it)
        if (*it >= 0 && *it < list.count())
            list.removeAt(*it);
    if (folder == currentFolder()) {
        model_.reload();
        const int remaining = int(list.count());
        if (remaining > 0) {
            // Selects the rule that moved into the first gap, or the new last one. Removing 4 from
            // 5 rules leaves 4, and min(4, 3) selects 3.
            const int real = std::min(indexes.first(), remaining - 1);
            QList<int> rows = model_.visibleRowsForRealIndexes({real});
            // A search may hide that rule; the last visible row is taken instead.
            if (rows.isEmpty() && model_.rowCount() > 0)
                rows = {model_.rowCount() - 1};
            selectVisibleRows(rows);
        }
        validateRuleButtons();
    }
    pane_->validateDeploymentForFolder(folder);
    set->dirty();
}

void ComVantorel_FerloRuleListController::insertFinishedRule(const RulePtr& rule)
{
    const QList<int> real = selectedRealIndexes();
    // Goes right after the first selected rule, or to the end when nothing is selected.
    insertRules({rule}, currentFolder(), real.isEmpty() ? -1 : real.first() + 1);
}

// Puts an edited rule back. The rule is found by identifier because the list may have changed
// while the editor was open; the index taken at the start serves only when the rule is no longer
// there.
void ComVantorel_FerloRuleListController::replaceFinishedRule(const RulePtr& rule, const QString& identifier, int index)
{
    const ComVantorel_FerloRuleSetPtr set = model_.ruleSet();
    if (!set || !rule)
        return;
    platform::Array list = set->rules();
    // A separate vector, so the iterator found in it and the old rule it points to stay usable
    // after the list is changed.
    const std::vector<RulePtr> rules = set->ruleList();
    const auto stored = std::find_if(rules.begin(), rules.end(),
                                     [&](const RulePtr& candidate) { return ruleIdentifier(candidate) == identifier; });
    if (stored == rules.end()) {
        // Removed while it was being edited: it comes back after its old place.
        rule->setDateLastModified(platform::Clock::currentDate());
        // With old place 4 and only 3 rules left, min(5, 3) puts it at the end.
        index = std::min(index + 1, int(list.count()));
        list.insert(index, platform::Value(rule));
        set->setRuleActive(rule, rule->isActive());
    } else if (!(*stored)->isEqual(*rule)) {
        // Reached only if something was changed, so an edit that changes nothing keeps the old
        // modification date. The stored identifier is kept, so the rule can still be found under
        // it.
        rule->setIdentifier((*stored)->identifier());
        rule->setDateLastModified(platform::Clock::currentDate());
        index = int(stored - rules.begin());
        list.replace(index, platform::Value(rule));
        // The switch comes from the set's state for the old rule and not from the edited copy.
        set->setRuleActive(rule, set->isRuleActive(**stored));
    }
    set->dirty();
    model_.reload();
    selectVisibleRows(model_.visibleRowsForRealIndexes({index}));
    if (const auto folder = set->folder())
        pane_->validateDeploymentForFolder(folder);
}

void ComVantorel_FerloRuleListController::addRule()
{
    const FolderPtr folder = currentFolder();
    if (!folder)
        return;
    pane_->runRuleEditor(folder, ComVantorel_FerloRule::initWithName(newRuleName()), [this](const RulePtr& rule) {
        insertFinishedRule(rule);
        emit ruleStatusHelpOffered();
    });
}

void ComVantorel_FerloRuleListController::editRule()
{
    const QList<int> rows = selectedRows();
    // The editor takes one rule at a time.
    if (rows.size() > 1) {
        pane_->beep();
        return;
    }
    const RulePtr rule = model_.ruleAt(rows.value(0, -1));
    if (!rule)
        return;
    // Identifier and index are noted now, as the selection may be different when the editor
    // finishes.
    const QString identifier = ruleIdentifier(rule);
    const int index = model_.realIndexesForVisibleRows(rows, nullptr).value(0, -1);
    pane_->runRuleEditor(currentFolder(), rule, [this, identifier, index](const RulePtr& finished) {
        replaceFinishedRule(finished, identifier, index);
    });
}

void ComVantorel_FerloRuleListController::duplicateRule()
{
    const std::vector<RulePtr> rules = selectedRules();
    if (rules.empty())
        return;
    // The copy joins the list only when the editor hands back a finished rule.
    const auto duplicate = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rules.front()->copy());
    duplicate->setName(copyPrefix() + rules.front()->name());
    pane_->runRuleEditor(currentFolder(), duplicate, [this](const RulePtr& rule) { insertFinishedRule(rule); });
}

void ComVantorel_FerloRuleListController::removeRule()
{
    const std::vector<RulePtr> rules = selectedRules();
    if (rules.empty())
        return;
    const bool one = rules.size() == 1;
    const QString title = one ? tr("Remove Rule") : tr("Remove Rules");
    const QString text =
        one ? tr("Do you really want to remove the selected rule \"%1\"? This operation cannot be undone.")
                  .arg(rules.front()->name())
            : tr("Do you really want to remove the selected rules? This operation cannot be undone.");
    // Fixed before the question, so a later change of selection cannot change which rules are
    // removed.
    const QList<int> indexes = selectedRealIndexes();
    // A weak pointer, so that an open question does not keep the folder alive.
    const std::weak_ptr<ComVantorel_FerloFolder> folder = folder_;
    pane_->askUser(title, text, tr("Remove"), tr("Cancel"), [this, indexes, folder](bool remove) {
        if (remove)
            removeRulesAtIndexes(indexes, folder.lock());
    });
}

void ComVantorel_FerloRuleListController::setRuleName(int row, const QString& name)
{
    const RulePtr rule = model_.ruleAt(row);
    if (!rule) {
        PemmetLog(QStringLiteral("Rule name being set on missing row. Sender: %1").arg(row));
        return;
    }
    // An unchanged name does not mark the set as dirty.
    if (rule->name() == name)
        return;
    rule->setName(name);
    model_.ruleSet()->dirty();
    emit model_.dataChanged(model_.index(row), model_.index(row));
}

// Switches one rule, or with allVisible every rule the list shows; those hidden by a search keep
// their state.
void ComVantorel_FerloRuleListController::toggleActive(int row, bool active, bool allVisible)
{
    const FolderPtr folder = currentFolder();
    const ComVantorel_FerloRuleSetPtr set = model_.ruleSet();
    // The reload makes the list show the stored state again after a click that could not be
    // carried out.
    if (!folder || !set || !folder->isValid()) {
        pane_->beep();
        model_.reload();
        return;
    }
    if (allVisible) {
        // One alert names every invalid rule with its reasons.
        QStringList problems;
        for (const RulePtr& rule : model_.currentRules()) {
            // The switch is set before the rule is checked: an invalid rule is reported but not
            // switched back here.
            set->setRuleActive(rule, active);
            if (active && !rule->isValid())
                problems.append(QStringLiteral("\u201c%1\u201d: %2")
                                    .arg(rule->name(), ComVantorel_FerloRuleProblems::reasons(*rule).join(QLatin1Char(' '))));
        }
        if (!problems.isEmpty())
            pane_->showAlert(invalidRulesTitle(), invalidRulesText() + QStringLiteral("\n\n") + problems.join(QLatin1Char('\n')));
        model_.reload();
    } else if (const RulePtr rule = model_.ruleAt(row)) {
        set->setRuleActive(rule, active);
        if (active && !rule->isValid())
            pane_->showAlert(invalidRuleTitle(), ComVantorel_FerloRuleProblems::alertText(invalidRuleText(), *rule));
        if (active)
            emit ruleStatusHelpOffered();
        emit model_.dataChanged(model_.index(row), model_.index(row));
    }
    // Only switches changed, so this one bit is marked, where changes to the rules themselves call
    // dirty().
    set->addToDirtyMask(ComVantorel_FerloRuleSet::localDatabaseBit);
    pane_->validateDeploymentForFolder(folder);
    validateRuleButtons();
}

QByteArray ComVantorel_FerloRuleListController::copyData() const
{
    return ComVantorel_FerloRulePasteboard::archiveRules(selectedRules());
}

void ComVantorel_FerloRuleListController::copy() const
{
    const QByteArray data = copyData();
    // With nothing to copy the clipboard keeps what it had.
    if (data.isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setData(rulePasteboardType, data);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool ComVantorel_FerloRuleListController::canPaste() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A selection is required because paste() inserts after the first selected rule.
    return !selectedRows().isEmpty() && mime && mime->hasFormat(rulePasteboardType);
}

void ComVantorel_FerloRuleListController::paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat(rulePasteboardType))
        pasteData(mime->data(rulePasteboardType));
}

void ComVantorel_FerloRuleListController::pasteData(const QByteArray& data)
{
    // The clipboard is anybody's: what cannot be read is refused, and said so.
    platform::Error error;
    std::vector<RulePtr> rules = ComVantorel_FerloRulePasteboard::unarchiveRules(data, &error);
    if (rules.empty()) {
        PemmetLog(QStringLiteral("Could not read pasted rules: %1").arg(error.description));
        pane_->showAlert(ComVantorel_FerloRulePasteboard::pasteErrorTitle(),
                         ComVantorel_FerloRulePasteboard::unreadableText().arg(error.description));
        return;
    }
    QSet<QString> names;
    // Takes the names of all rules, so a clash with one hidden by a search is noticed too.
    for (const RulePtr& rule : model_.allRules())
        names.insert(rule->name());
    for (const RulePtr& rule : rules) {
        // Pasting into the folder the rules came from would otherwise leave two rules with one
        // identifier, and replaceFinishedRule() could find the wrong one.
        rule->resetIdentifier();
        if (names.contains(rule->name()))
            rule->setName(copyPrefix() + rule->name());
    }
    const QList<int> real = selectedRealIndexes();
    if (selectedRows().isEmpty() || real.isEmpty()) {
        PemmetLog(QStringLiteral("Destination row of paste invalid."));
        pane_->beep();
        return;
    }
    // With real indexes 2 and 5 selected, the rules go in from 3.
    insertRules(std::move(rules), currentFolder(), real.first() + 1);
}

void ComVantorel_FerloRuleListController::searchRules(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        // No value means no search, and all rules show; an empty vector would mean a search
        // without matches.
        model_.setVisibleRules(std::nullopt);
        validateRuleButtons();
        return;
    }
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Typed characters stand for themselves: the dot in "a.b" does not match just any character.
    for (QString& word : words)
        word = QRegularExpression::escape(word);
    // One matching word is enough: "tax 2020" becomes "tax|2020". Form D splits an accented letter
    // into its base letter and a combining mark.
    const QString pattern = words.join(QLatin1Char('|')).normalized(QString::NormalizationForm_D);
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        PemmetLog(QStringLiteral("Error creating regex for search terms '%1': %2").arg(pattern, expression.errorString()));
        pane_->showAlert(searchErrorTitle(), searchErrorText());
        // The result of the previous search stays on show.
        return;
    }
    std::vector<RulePtr> matching;
    for (const RulePtr& rule : model_.allRules())
        if (rule->searchContentWithRegex(expression))
            matching.push_back(rule);
    model_.setVisibleRules(std::move(matching));
    validateRuleButtons();
}

void ComVantorel_FerloRuleListController::runRulesNow()
{
    const FolderPtr folder = currentFolder();
    if (!folder)
        return;
    // Keeps the run button off until watcherTaskDidEnd() turns it on again.
    runEnabled_ = false;
    // Settings are synced before the watcher starts, so that it finds the current rules.
    pane_->syncAllSettings();
    ComVantorel_FerloCommon::runWatcherOnFolder(*folder);
    validateRuleButtons();
}

void ComVantorel_FerloRuleListController::watcherTaskDidEnd()
{
    runEnabled_ = true;
    validateRuleButtons();
}

void ComVantorel_FerloRuleListController::validateAllRules()
{
    // Paths found before a volume came or went may no longer be where the items are.
    ComVantorel_PemmetFileAlias::invalidate();
    // Covers the rule sets of all folders, not just the one shown, and comes after the
    // invalidation so that the checks do not rely on old paths.
    ComVantorel_FerloRuleSet::enumerateAllRuleSetsUsingBlock(
        [](const FolderPtr&, const ComVantorel_FerloRuleSetPtr& set, bool*) { set->validateRules(); });
    // An empty list has no first or last row to name in the signal.
    if (model_.rowCount() > 0)
        emit model_.dataChanged(model_.index(0), model_.index(model_.rowCount() - 1));
}

void ComVantorel_FerloRuleListController::deactivateAllRules()
{
    const ComVantorel_FerloRuleSetPtr set = model_.ruleSet();
    if (!set)
        return;
    // Goes through the whole set, so rules hidden by a search are switched off as well.
    for (const RulePtr& rule : set->ruleList())
        set->setRuleActive(rule, false);
    set->addToDirtyMask(ComVantorel_FerloRuleSet::localDatabaseBit);
    model_.reload();
    validateRuleButtons();
    if (const FolderPtr folder = currentFolder())
        pane_->validateDeploymentForFolder(folder);
}

ComVantorel_FerloRuleListController::ButtonStates ComVantorel_FerloRuleListController::buttonStates() const
{
    ButtonStates states;
    const FolderPtr folder = currentFolder();
    const ComVantorel_FerloRuleSetPtr set = model_.ruleSet();
    const qsizetype selected = selectedRows().size();
    states.add = folder != nullptr;
    states.duplicate = selected == 1;
    states.remove = selected > 0;
    states.edit = selected == 1;
    states.preview = set && set->hasActiveRules();
    // A missing rule set counts as the option being off.
    const auto optionOn = [&set](const QString& key) { return set && set->options().value(key).toBool(); };
    // Active rules are not required: a folder with only duplicate purging on can be run too,
    // provided it is schedulable and no run is in progress.
    states.run = runEnabled_ && folder && folder->isSchedulable() &&
                 (states.preview || optionOn(ComVantorel_FerloRuleSet::purgeDupesOption) ||
                  optionOn(ComVantorel_FerloRuleSet::purgePartialDownloadsOption));
    // Depends on the rules now listed, so a search without matches turns export off.
    states.exportRules = !model_.currentRules().empty();
    return states;
}

void ComVantorel_FerloRuleListController::alertLater(const QString& title, const QString& text)
{
    // With this object as context, Qt drops the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, title, text] { pane_->showAlert(title, text); });
}

// A null rule, or one without an identifier, gives an empty string.
QString ComVantorel_FerloRuleListController::ruleIdentifier(const RulePtr& rule) const
{
    const auto identifier = rule ? rule->identifier() : nullptr;
    return identifier ? identifier->uuidString() : QString();
}
