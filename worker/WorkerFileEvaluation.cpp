// The decision for one item: left alone (Trash items, incomplete and
// duplicate downloads, move cycles, hidden items, folders without active
// rules) or evaluated against the folder's active rules in order, running a
// matching rule's actions at most once per match and keeping the item's
// record: signatures, match date, predicted time, polling and errors.

#include "worker/WorkerRun.h"
#include "worker/WorkerItemEvaluation.h"

#include "model/actions/Action.h"
#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/EventLogger.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/String.h"
#include "model/rules/RuleListSnapshot.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"

#include <algorithm>
#include <array>
#include <exception>
#include <fcntl.h>
#include <initializer_list>
#include <optional>

using Keys = ComVantorel_FerloFileDB::Keys;
using Action = ComVantorel_FerloAction;
using platform::Dictionary;
using platform::Value;

namespace {

// An exception the per-rule handler has reported already.
struct ReportedRuleFailure {
    platform::FerloException exception;
};

// The item was opened by another process since the walk's scan of open
// files: its actions wait, as for an item the walk found busy.
struct OpenedSinceTheScan {};

// The folder holding the item was moved or replaced since the walk read it:
// acting by path would act elsewhere, and the run stops.
struct FolderChangedUnderfoot {};

bool removeKey(Dictionary& record, const QString& key)
{
    if (!record.contains(key))
        return false;
    record.remove(key);
    return true;
}

QStringList signaturesIn(const Dictionary& record)
{
    QStringList signatures;
    const Value& stored = record.value(Keys::ruleSignature);
    if (!stored.isArray())
        return signatures;
    for (const Value& value : stored.toArray()) {
        if (value.isString())
            signatures.append(value.toString());
    }
    return signatures;
}

// Whether the record holds any of `keys`. A record holds a few keys, and
// most hold none of these: one look through it costs less than a lookup per key.
template <typename KeyList>
bool holdsAnyOf(const Dictionary& record, const KeyList& keys)
{
    for (const auto& entry : record)
        for (const QString& key : keys)
            if (entry.first == key)
                return true;
    return false;
}

// Whether the record's stored signatures are `signatures`, in their order.
bool holdsSignatures(const Dictionary& record, const QStringList& signatures)
{
    const Value& stored = record.value(Keys::ruleSignature);
    if (!stored.isArray())
        return false;
    const platform::Array array = stored.toArray();
    if (array.count() != signatures.size())
        return false;
    qsizetype index = 0;
    for (const Value& value : array) {
        if (!value.isString() || value.textView() != signatures.at(index++))
            return false;
    }
    return true;
}

const std::vector<ComVantorel_FerloRuleListSnapshot::Entry>& noRules()
{
    static const std::vector<ComVantorel_FerloRuleListSnapshot::Entry> none;
    return none;
}

// Failed actions leave a text for the previews and the info panel: the
// description of the error an action stored, else the message the event
// logger wrote, else `fallback`. An action that fails without telling why
// must not leave an error time with no text, or one of an earlier error.
void recordFailureText(Dictionary& record, const Value& messageBefore, const Value& errorBefore,
                       const QString& fallback)
{
    const Value& error = record.value(Keys::lastError);
    const bool newError = error.isDictionary()
        && !(errorBefore.isDictionary() && error.toDictionary().isSameObject(errorBefore.toDictionary()));
    if (newError) {
        const QString description =
            error.toDictionary().value(ComVantorel_FerloFileData::RecordKeys::errorDescription).toString();
        if (!description.isEmpty()) {
            record.setValue(Keys::lastErrorMessage, description);
            return;
        }
    }
    // The previews take an error's description before the message: one left
    // by an earlier failure would stand in for this one's text.
    if (!newError)
        record.remove(Keys::lastError);
    const Value& message = record.value(Keys::lastErrorMessage);
    if (message.toString().isEmpty() || message.isEqual(messageBefore))
        record.setValue(Keys::lastErrorMessage, fallback);
}

// A raised failure is told by its message alone (the event logger's, or
// `text`): an error an action stored before, in this run or an earlier
// one, is not what stopped the item.
void recordRaisedFailureText(Dictionary& record, const QString& text = QString())
{
    record.remove(Keys::lastError);
    if (!text.isNull())
        record.setValue(Keys::lastErrorMessage, text);
}

QString failedActionsText(const QString& rule, const QString& item, const platform::Array& unavailable)
{
    if (unavailable.isEmpty())
        return QStringLiteral("The actions of rule %1 could not be completed on file %2.").arg(rule, item);
    QStringList paths;
    for (const Value& path : unavailable)
        paths.append(path.toString());
    return QStringLiteral("The actions of rule %1 could not be completed on file %2: %3 is not available.")
        .arg(rule, item, paths.join(QStringLiteral(", ")));
}

} // namespace

ComVantorel_FerloWorkerRun::ItemEvaluation::ItemEvaluation(const FilePtr& file, Dictionary& record,
                                                           Dictionary& context, bool countsAsForced, bool* recurse)
    : file(file), record(record), context(context), countsAsForced(countsAsForced), recurse(recurse),
      oldSignatures(signaturesIn(record)), heldProgress(record.contains(Keys::actionsDone))
{
}

bool ComVantorel_FerloWorkerRun::processFile(const FilePtr& file, const FilePtr& rootData)
{
    const platform::Date now = platform::Clock::currentDate();
    Dictionary context = file->executionContext().value_or(Dictionary());
    context.setValue(ComVantorel_FerloFileData::ContextKeys::processTime, now);
    Dictionary record = file->ferloAttributes().value_or(Dictionary());

    if (folderFlags_ & ComVantorel_FerloRuleEngine::trashBit) {
        const Value& map = context.value(ComVantorel_FerloFileData::ContextKeys::mapDict);
        if (processTrashItem(file, file->parentContentsDB(),
                             map.isDictionary() ? std::optional(map.toDictionary()) : std::nullopt))
            databaseDirty_ = true;
    } else if (purgeDuplicateOrIncompleteDownload(file, rootData)) {
        return false;
    }

    // Records of earlier versions dated their count by "Date Moved".
    const Value& firstMoved = record.value(Keys::dateFirstMoved);
    const Value& moved = firstMoved.isDate() ? firstMoved : record.value(Keys::dateMoved);
    const qint64 movedCount = record.value(Keys::movedCount).toInteger();
    const double staleLimit = now.timeIntervalSinceReferenceDate() - staleMoveAge;
    const bool stale = moved.isDate() && moved.toDate().timeIntervalSinceReferenceDate() < staleLimit;
    const bool countsAsForced = forced_ || record.value(Keys::forceDeferred).toBool();
    if (!forced_ && movedCount >= moveCycleCount && moved.isDate() && !stale && !countsAsForced) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Moved Date: %1   Stale Date: %2")
                          .arg(PemmetFormatDate(moved.toDate()), PemmetFormatDate(platform::Date(staleLimit))));
        PemmetLog(QStringLiteral("Cycle detected. Skipping file: %1").arg(file->displayName()));
        if (const QString rule = record.value(Keys::movedByRule).toString(); !rule.isEmpty())
            PemmetLog(QStringLiteral("%1 was moved or renamed %2 times in a row, last by rule %3: the rules leave it "
                                     "alone until %4.")
                          .arg(file->displayName())
                          .arg(movedCount)
                          .arg(rule, PemmetFormatDate(platform::Date(moved.toDate().timeIntervalSinceReferenceDate()
                                                                     + staleMoveAge))));
        return false;
    }
    if (stale) {
        record.remove(Keys::dateFirstMoved);
        record.remove(Keys::dateMoved);
        record.remove(Keys::movedCount);
        record.remove(Keys::movedByRule);
        databaseDirty_ = true;
    }
    if (skipsItem(file, record))
        return false;

    bool recurse = false;
    try {
        evaluateRules(file, record, context, countsAsForced, &recurse);
    } catch (const FolderChangedUnderfoot&) {
        return false;
    } catch (const RecordsUnkept& stop) {
        stopForUnkeptRecords(file->displayName(), stop);
        return false;
    } catch (const OpenedSinceTheScan&) {
        holdBackBusyItem(file, record);
        heldBackBusy_ = true;
        return false;
    } catch (const ReportedRuleFailure&) {
        recordExecutionError(record, true);
        recordRaisedFailureText(record);
        PemmetLogLoadAddress(QStringLiteral("main"));
    } catch (const platform::FerloException& exception) {
        PemmetLog(QStringLiteral("Caught exception in rule evaluation of file %1: %2")
                      .arg(file->displayName(), exception.reason()));
        recordExecutionError(record, true);
        recordRaisedFailureText(record, exception.reason().isEmpty() ? exception.name() : exception.reason());
        PemmetLogLoadAddress(QStringLiteral("main"));
    } catch (const std::exception& exception) {
        // A fault of one item (a library's or our own) is that item's error:
        // the walk goes on with the others.
        PemmetLog(QStringLiteral("Caught exception in rule evaluation of file %1: %2")
                      .arg(file->displayName(), QString::fromLocal8Bit(exception.what())));
        recordExecutionError(record, true);
        recordRaisedFailureText(record, QString::fromLocal8Bit(exception.what()));
        PemmetLogLoadAddress(QStringLiteral("main"));
    }
    return recurse;
}

bool ComVantorel_FerloWorkerRun::skipsItem(const FilePtr& file, Dictionary& record)
{
    bool skip = false;
    if (!scanInvisibles_ && file->isInvisible()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: %1: File is hidden/invisible. Skipping.").arg(file->displayName()));
        skip = true;
    } else if (!(folderFlags_ & ComVantorel_FerloRuleEngine::activeRulesBit)) {
        if (pemmetDebugOn()) {
            try {
                if (file->isFinderLocked())
                    PemmetLog(QStringLiteral("DEBUG: %1: File is locked. Skipping.").arg(file->displayName()));
            } catch (const platform::FerloException&) {
            }
        }
        skip = true;
    }
    if (skip && (folderFlags_ & ComVantorel_FerloRuleEngine::activeRulesBit)
        && removeKey(record, Keys::predictedProcessTime))
        databaseDirty_ = true;
    return skip;
}

const ComVantorel_FerloWorkerRun::RuleFacts& ComVantorel_FerloWorkerRun::factsOf(const ComVantorel_FerloRule& rule)
{
    auto known = ruleFacts_.find(&rule);
    if (known == ruleFacts_.end())
        known = ruleFacts_.insert(&rule, RuleFacts{rule.ruleSignature(), rule.requiresExtraPass(), rule.alwaysRun(),
                                                   int(rule.actionList().size())});
    return *known;
}

std::vector<ComVantorel_FerloRuleMatcher>&
ComVantorel_FerloWorkerRun::matchersFor(const ComVantorel_FerloRuleListSnapshot::List& rules)
{
    if (rules != matchedRules_) {
        ruleMatchers_.clear();
        for (const ComVantorel_FerloRuleListSnapshot::Entry& entry : rules ? *rules : noRules())
            ruleMatchers_.emplace_back(entry.rule);
        matchedRules_ = rules;
    }
    return ruleMatchers_;
}

void ComVantorel_FerloWorkerRun::evaluateRules(const FilePtr& file, Dictionary& record, Dictionary& context,
                                               bool countsAsForced, bool* recurse)
{
    ItemEvaluation item{file, record, context, countsAsForced, recurse};
    // Held for the whole evaluation: an action that edits the set's rules
    // does not change which rules this item goes through.
    const ComVantorel_FerloRuleListSnapshot::List rules = ruleSet_ ? ruleSet_->ruleSnapshot() : nullptr;
    std::vector<ComVantorel_FerloRuleMatcher>& matchers = matchersFor(rules);
    // A rule a kill or a failure cut on the item goes on before any other
    // is tried: a run not cut ends it before another rule sees what its
    // first actions made of the item (a rename into an earlier rule's
    // condition). Gone on with, it ends the evaluation or leads on to the
    // rules after it, as in an uncut run; not matching, it leaves the item
    // to the rules in their order.
    const std::size_t held = item.heldProgress ? heldRuleIndex(item, rules) : matchers.size();
    std::size_t from = 0;
    if (held < matchers.size()) {
        const RuleStep step = evaluateRuleAt(item, rules, matchers, held);
        from = step == RuleStep::stop ? matchers.size() : step == RuleStep::goOn ? held + 1 : 0;
    }
    for (std::size_t index = from; index < matchers.size(); ++index) {
        if (index != held && evaluateRuleAt(item, rules, matchers, index) == RuleStep::stop)
            break;
    }
    // The rules before it were not tried: what the item knew of them holds.
    for (std::size_t index = 0; index < std::min(from, held); ++index) {
        const QString& signature = factsOf(*(*rules)[index].rule).signature;
        if (item.oldSignatures.contains(signature) && !item.newSignatures.contains(signature))
            item.newSignatures.append(signature);
    }
    if (item.lastEvaluated)
        item.nameRule(*item.lastEvaluated);
    dropCutRules(item, rules);
    recordEvaluationOutcome(item);
}

std::size_t ComVantorel_FerloWorkerRun::heldRuleIndex(ItemEvaluation& item,
                                                      const ComVantorel_FerloRuleListSnapshot::List& rules)
{
    const Dictionary progress = item.record.value(Keys::actionsDone).toDictionary();
    const std::size_t count = rules ? rules->size() : 0;
    for (std::size_t index = 0; index < count && !progress.isEmpty(); ++index) {
        const ComVantorel_FerloRule& rule = *(*rules)[index].rule;
        if (ruleSet_->isRuleActive(rule) && !rule.isKeptAsStored() && progress.contains(factsOf(rule).signature))
            return index;
    }
    return count;
}

ComVantorel_FerloWorkerRun::RuleStep
ComVantorel_FerloWorkerRun::evaluateRuleAt(ItemEvaluation& item, const ComVantorel_FerloRuleListSnapshot::List& rules,
                                           std::vector<ComVantorel_FerloRuleMatcher>& matchers, std::size_t index)
{
    const ComVantorel_FerloRuleListSnapshot::Entry& entry = (*rules)[index];
    ComVantorel_FerloRule& rule = *entry.rule;
    // A rule kept as stored cannot run; its reading logged why.
    if (!ruleSet_->isRuleActive(rule) || rule.isKeptAsStored())
        return RuleStep::notMatched;
    RuleMatch match{entry, matchers[index], platform::Clock::currentDate()};
    item.rulesReached = std::max(item.rulesReached, index + 1);
    if (!matchRule(item, match) && !goesOnAsLeft(item, rule)) {
        item.earliest = std::min(item.earliest, match.predicted);
        item.anyPoll = item.anyPoll || match.poll;
        return RuleStep::notMatched;
    }
    item.matchedAny = true;
    item.nameRule(entry.value);
    // Copied: the table may grow (and move its entries) for a later rule.
    const RuleFacts facts = factsOf(rule);
    item.newSignatures.append(facts.signature);
    const std::optional<Resumption> resumed = resumption(item, facts);
    if (resumed && resumed->busy)
        throw OpenedSinceTheScan{};
    if (skipsKnownSignature(item, match, facts, resumed.has_value())) {
        // Its progress waits with it for the retry.
        if (resumed)
            item.ranRules.append(facts.signature);
        return RuleStep::stop;
    }
    item.ranRules.append(facts.signature);
    ActionRun run = runActions(item, rule, facts, resumed);
    if (run.runDictionary.value(Action::fileChangedKey).toBool())
        actionsChangedItem_ = true;
    const bool goOn = recordRuleOutcome(item, match, facts, run);
    // Its end not journaled, no later rule begins.
    if (journalUnwritable())
        throw RecordsUnkept{rule.name(), run.succeeded ? facts.actionCount : run.done};
    return goOn ? RuleStep::goOn : RuleStep::stop;
}

bool ComVantorel_FerloWorkerRun::matchRule(ItemEvaluation& item, RuleMatch& match)
{
    ComVantorel_FerloRule& rule = *match.entry.rule;
    item.lastEvaluated = &match.entry.value;
    if (!item.readsHold) {
        item.reads.forget();
        item.readsHold = true;
    }
    const bool direct = match.matcher.answersDirectly(true);
    if (!direct)
        item.nameRule(match.entry.value);
    bool matched = false;
    try {
        matched = direct ? match.matcher.matchDirectly(*item.file, item.reads, &match.predicted)
                         : rule.matchesObject(item.file, &match.predicted, &match.poll);
    } catch (const platform::FerloException& exception) {
        item.nameRule(match.entry.value);
        if (eventLogger_
            && eventLogger_->logFileErrorEventWithTitle(
                QStringLiteral("Error during rule evaluation"),
                QStringLiteral("Received error while trying to evaluate rule %@ on file %@"), item.file,
                platform::Array{rule.name(), item.name()}))
            databaseDirty_ = true;
        PemmetLog(QStringLiteral("Error while matching rule %1 against file %2: %3")
                      .arg(rule.name(), item.file->path(), exception.reason()));
        throw ReportedRuleFailure{exception};
    } catch (...) {
        item.nameRule(match.entry.value);
        throw;
    }
    // Other conditions and actions may rename the item or change it.
    item.readsHold = direct && !matched;
    // Debug lines are written only in debug mode: the date is not formatted otherwise.
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("PREDICTION"),
                  QStringLiteral("DEBUG: Predicted fire time for file: %1 and rule %2: %3 Should poll: %4")
                      .arg(item.file->path(), rule.name(), PemmetFormatDate(platform::Date(match.predicted)))
                      .arg(match.poll ? 1 : 0));
    return matched;
}

bool ComVantorel_FerloWorkerRun::skipsKnownSignature(ItemEvaluation& item, const RuleMatch& match,
                                                     const RuleFacts& facts, bool resumed)
{
    const bool known = item.oldSignatures.contains(facts.signature);
    if (!resumed && (!known || item.countsAsForced || facts.alwaysRun))
        return false;
    const bool errored = item.record.value(Keys::actionsFailed).toBool();
    if (resumed && !errored)
        return false;
    if (errored && waitsForErrorRetry(item.file->path())) {
        // Failed earlier in this run: its retry waits for its turn in the
        // error sequence, which keeps the passes going until then, and
        // the record due then, so a pass over other changes looks at it.
        item.anyPoll = item.anyPoll || match.poll;
        item.earliest = std::min(item.earliest, errorRetryDue_.value(item.file->path(), item.earliest));
        return true;
    }
    if (errored)
        return false;
    if (pemmetDebugOn()) {
        PemmetLog(QStringLiteral("DEBUG: %1: Rule signature matched for rule %2. Not executing actions.")
                      .arg(item.name(), match.entry.rule->name()));
        PemmetLog(QStringLiteral("DEBUG: Updating match date for file %1: %2")
                      .arg(item.file->path(), PemmetFormatDate(match.date)));
    }
    item.record.setValue(Keys::dateMatched, match.date);
    databaseDirty_ = true;
    item.earliest = std::min(item.earliest, match.predicted);
    item.anyPoll = item.anyPoll || match.poll;
    return true;
}

ComVantorel_FerloWorkerRun::ActionRun ComVantorel_FerloWorkerRun::runActions(ItemEvaluation& item,
                                                                             ComVantorel_FerloRule& rule,
                                                                             const RuleFacts& facts,
                                                                             const std::optional<Resumption>& resumed)
{
    // "<item>: Rule <rule> matched.", written from its pieces.
    const QString ruleName = rule.name();
    actingRule_ = ruleName;
    PemmetLogParts(std::array<QStringView, 4>{item.name(), u": Rule ", ruleName, u" matched."});
    if (!mayActOnWalkedItem(item.file))
        throw FolderChangedUnderfoot{};
    // The journal names the item as it is now: the actions may leave the
    // data object on a copy, an alias or an archive outside the folder.
    // One look at it serves the busy test and the journal.
    const QString itemPath = item.file->path();
    const std::optional<struct statx> itemNow = statActedItemNow(itemPath);
    if (isOpenElsewhereNow(itemPath, itemNow))
        throw OpenedSinceTheScan{};
    ActionRun run = beginActionRun(
        itemPath, database_ && itemNow ? ComVantorel_FerloRuleEngine::fileIDForStat(itemPath, *itemNow) : QString(),
        facts, item.record);
    run.errorBefore = ErrorText::of(item.record);
    const bool known = item.oldSignatures.contains(facts.signature);
    run.firstAction = resumed ? resumed->from : 0;
    if (resumed) {
        // The actions done before the kill or the failure are not done again.
        if (resumed->from > 0 && resumed->from < facts.actionCount)
            PemmetLog((!item.record.value(Keys::actionsFailed).toBool()
                           ? QStringLiteral("%1: rule %2 was cut by a kill after %3 of its actions: going on with "
                                            "action %4.")
                           : QStringLiteral("%1: rule %2 failed after %3 of its actions: trying again from action %4."))
                          .arg(item.name(), ruleName)
                          .arg(resumed->from)
                          .arg(resumed->from + 1));
        run.succeeded = performRuleActions(run, rule, facts, item.file, itemNow, item.name(), &resumed->handedValues);
    } else if (!known || item.countsAsForced) {
        if (pemmetDebugOn())
            PemmetLog(!known ? QStringLiteral("DEBUG: New rule signature. Executing actions.\nOld signatures: %1\n"
                                              "New Signature:%2")
                                   .arg(item.oldSignatures.join(QStringLiteral(", ")), facts.signature)
                             : QStringLiteral("DEBUG: Manual run. Forcing actions to be executed."));
        const bool throttled = eventLogger_ && eventLogger_->throttlesErrors();
        if (eventLogger_)
            eventLogger_->setThrottlesErrors(false);
        run.succeeded = performRuleActions(run, rule, facts, item.file, itemNow, item.name(), nullptr);
        if (eventLogger_)
            eventLogger_->setThrottlesErrors(throttled);
    } else if (facts.alwaysRun) {
        run.alwaysRunOnly = true;
        run.succeeded = rule.performAlwaysRunActionsOnObject(item.file, &run.runDictionary);
    } else {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Got error last time. Re-trying actions."));
        run.succeeded = performRuleActions(run, rule, facts, item.file, itemNow, item.name(), nullptr);
    }
    return run;
}

bool ComVantorel_FerloWorkerRun::recordRuleOutcome(ItemEvaluation& item, RuleMatch& match, const RuleFacts& facts,
                                                   ActionRun& run)
{
    ComVantorel_FerloRule& rule = *match.entry.rule;
    const QString& signature = facts.signature;
    Dictionary& record = item.record;
    bool goOn = false;
    if (run.succeeded) {
        claimItemsLeft(run);
        // A rule done on the item whose always-run actions ran again (a
        // Continue) completes nothing a kill may have cut elsewhere (on a copy).
        if (database_ && !run.alwaysRunOnly) {
            journalNewOutputs(run, signature);
            database_->journalCompletedAction(run.itemPath, identityLeftAtStart(item, run), signature,
                                              item.file->path());
        }
        // The record knows at once that these actions are done: should a
        // later rule of this evaluation raise, the signatures below are
        // not written, and the next pass would run the actions again (and
        // again, the retry of the failing rule restarting each time). The
        // change is the replay's of the line just journaled.
        const bool storedNow = !record.value(Keys::ruleSignature).toArray().contains(signature);
        if (!run.alwaysRunOnly)
            ComVantorel_FerloFileDB::completeRule(record, signature);
        else // Its copies are made all the same: no later run is to look for them.
            ComVantorel_FerloCopyDestinationNotes::forget(record, signature);
        record.setValue(Keys::dateMatched, match.date);
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Rule executed. Updating match date for file %1: %2")
                          .arg(item.file->path(), PemmetFormatDate(match.date)));
        databaseDirty_ = true;
        const Dictionary updated = record.value(Keys::updatedCachedValues).toDictionary();
        if (!updated.isEmpty()) {
            if (std::optional<Dictionary> cache = item.file->currentValueCache()) {
                for (const auto& entry : updated)
                    cache->setValue(entry.first, entry.second);
            }
        }
        if (facts.requiresExtraPass) {
            if (pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Rule requires extra matching pass."));
            match.predicted = pemmetMaxTimeInterval;
            if (!rule.matchesObject(item.file, &match.predicted, &match.poll)) {
                item.newSignatures.removeAll(signature);
                // Taken back: the rule no longer matches once its actions
                // are done. Journaled where the completion was.
                if (storedNow) {
                    carryInto(run.itemPath, record,
                              Dictionary{{Keys::signaturesTakenBack, platform::Array{signature}}});
                    if (database_)
                        database_->writeQueuedLines();
                }
            }
        }
        goOn = recordCompletedRun(item, signature, run);
        item.earliest = std::min(item.earliest, match.predicted);
    } else {
        if (database_)
            database_->journalActionsFailed(run.itemPath, signature);
        const platform::Array unavailable = run.runDictionary.value(Action::unavailablePathsKey).toArray();
        for (const Value& path : unavailable)
            unavailablePaths_.insert(path.toString());
        const double retry = recordExecutionError(record, unavailable.isEmpty());
        if (retry < pemmetMaxTimeInterval)
            errorRetryDue_.insert(item.file->path(), retry);
        // Due for its retry then, whatever the passes look at before.
        item.earliest = std::min(item.earliest, retry);
        record.setValue(Keys::actionsFailed, true);
        recordFailureText(record, run.errorBefore.message, run.errorBefore.error,
                          failedActionsText(rule.name(), item.name(), unavailable));
        keepFailure(item, keepFailedRunProgress(item, rule, facts, run));
    }
    item.anyPoll = item.anyPoll || match.poll;
    record.remove(Keys::updatedCachedValues);
    item.file->restorePath();
    if (run.runDictionary.value(Action::dirtyKey).toBool())
        databaseDirty_ = true;
    return run.succeeded && goOn && item.file->originalDirectoryPath() == item.file->directoryPath();
}

QString ComVantorel_FerloWorkerRun::identityLeftAtStart(const ItemEvaluation& item, const ActionRun& run) const
{
    // Also when the run ended on a copy outside: the item it rewrote before
    // stands at the path.
    if (run.itemID.isEmpty() || !run.runDictionary.value(Action::fileChangedKey).toBool())
        return run.itemID;
    const std::optional<struct statx> now =
        item.file->path() == run.itemPath ? statActedItemNow(run.itemPath) : statItemNow(run.itemPath, AT_NO_AUTOMOUNT);
    return now ? ComVantorel_FerloRuleEngine::fileIDForStat(run.itemPath, *now) : run.itemID;
}

bool ComVantorel_FerloWorkerRun::recordCompletedRun(ItemEvaluation& item, const QString& signature,
                                                    const ActionRun& run)
{
    const Dictionary& runDictionary = run.runDictionary;
    if (runDictionary.value(Action::fileChangedKey).toBool()) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Action changed file: %1").arg(item.name()));
        fileChanged_ = true;
    }
    if (runDictionary.value(Action::recurseKey).toBool())
        *item.recurse = true;
    // The item itself, where the actions left it (moved, renamed), keeps
    // what its record knows: the rules done on it before are done on it
    // there too, and so are those a Continue leads to in this evaluation
    // (the list is carried as the record holds it, and grows with it until
    // the evaluation ends). A copy or anything else the actions made is new
    // but to the rule that made it.
    const Value& known = item.record.value(Keys::ruleSignature);
    const platform::Array itself = known.isArray() && !known.toArray().isEmpty() ? known.toArray()
                                                                                 : platform::Array{signature};
    carryRunOutputs(run, signature, itself, item.file);
    return runDictionary.value(Action::continueKey).toBool();
}

void ComVantorel_FerloWorkerRun::keepFailure(ItemEvaluation& item, Dictionary carried)
{
    // Journaled: a kill before the database is written leaves the failure
    // in the record, so the rule is retried as a failed one (along the
    // error sequence, its message shown), not as one a kill cut; and the
    // progress with it, as the pass kept it, for the replay to take as it
    // stands.
    ComVantorel_FerloFileDB::carryRecord(carried, ComVantorel_FerloFileDB::failureCarried(item.record));
    carryInto(item.file->originalPath(), item.record, carried);
    if (database_)
        database_->writeQueuedLines();
}

void ComVantorel_FerloWorkerRun::recordEvaluationOutcome(ItemEvaluation& item)
{
    Dictionary& record = item.record;
    if (item.newSignatures != item.oldSignatures) {
        // Completed actions stored their signatures at once: the record
        // often holds the new list already.
        if (!holdsSignatures(record, item.newSignatures)) {
            platform::Array stored;
            for (const QString& signature : std::as_const(item.newSignatures))
                stored.append(signature);
            record.setValue(Keys::ruleSignature, stored);
        }
        databaseDirty_ = true;
    }
    const Value& storedTime = record.value(Keys::predictedProcessTime);
    if (!storedTime.isNumber() || storedTime.toReal() != item.earliest) {
        record.setValue(Keys::predictedProcessTime, item.earliest);
        databaseDirty_ = true;
    }
    const Value& storedPoll = record.value(Keys::shouldPoll);
    if (storedPoll.isNull() || storedPoll.toBool() != item.anyPoll) {
        record.setValue(Keys::shouldPoll, item.anyPoll);
        databaseDirty_ = true;
    }
    if (item.matchedAny)
        return;
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: %1: Did not match any rules.").arg(item.name()));
    const std::initializer_list<QString> unmatched = {
        Keys::ruleSignature,           Keys::lastError,              Keys::lastErrorMessage, Keys::lastErrorTime,
        Keys::firstExecutionErrorTime, Keys::lastExecutionErrorTime, Keys::actionsFailed,    Keys::copyDestinations};
    if (record.count() > 8 || holdsAnyOf(record, unmatched)) {
        for (const QString& key : unmatched) {
            if (removeKey(record, key))
                databaseDirty_ = true;
        }
    }
}
