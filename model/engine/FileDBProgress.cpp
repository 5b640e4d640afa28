// What a kill left of a rule's actions on an item (see FileDB.h): the
// progress kept in an item's record, how far it got, and the progress on
// items the walk does not meet.

#include "model/engine/FileDB.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/files/NativePath.h"
#include "platform/system/ProcessTable.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

using Keys = ComVantorel_FerloFileDB::Keys;
using platform::Dictionary;
using platform::Value;

ComVantorel_FerloFileDB::CutRule ComVantorel_FerloFileDB::cutRule(const Value& stored)
{
    if (!stored.isArray())
        return {int(stored.toInteger()), QString()};
    const platform::Array fields = stored.toArray();
    if (fields.isEmpty())
        return {};
    CutRule rule{int(fields.at(0).toInteger()), fields.count() > 1 ? fields.at(1).toString() : QString()};
    if (fields.count() > 2 && fields.at(2).isDictionary()) {
        const Dictionary facts = fields.at(2).toDictionary();
        rule.actionCount = int(facts.value(Keys::actionCount).toInteger());
        rule.begunID = facts.value(Keys::begunFileID).toString();
        rule.begunChange = facts.value(Keys::begunChange).toString();
        rule.handedValues = facts.value(Keys::handedValues).toDictionary();
        rule.process = facts.value(Keys::process).toInteger();
        rule.processStart = quint64(facts.value(Keys::processStart).toInteger());
        rule.leftID = facts.value(Keys::leftFileID).toString();
        rule.leftChange = facts.value(Keys::leftChange).toString();
        rule.failed = facts.value(Keys::failedThere).toBool();
    }
    return rule;
}

Value ComVantorel_FerloFileDB::cutRuleValue(const CutRule& rule)
{
    platform::Array fields{qint64(rule.done), rule.ruleName};
    Dictionary facts;
    if (rule.actionCount > 0)
        facts.setValue(Keys::actionCount, qint64(rule.actionCount));
    if (!rule.begunChange.isEmpty()) {
        facts.setValue(Keys::begunFileID, rule.begunID);
        facts.setValue(Keys::begunChange, rule.begunChange);
    }
    if (!rule.handedValues.isEmpty())
        facts.setValue(Keys::handedValues, rule.handedValues);
    if (rule.process > 0) {
        facts.setValue(Keys::process, rule.process);
        facts.setValue(Keys::processStart, qint64(rule.processStart));
    }
    if (!rule.leftChange.isEmpty()) {
        facts.setValue(Keys::leftFileID, rule.leftID);
        facts.setValue(Keys::leftChange, rule.leftChange);
    }
    if (rule.failed)
        facts.setValue(Keys::failedThere, true);
    if (!facts.isEmpty())
        fields.append(facts);
    return fields;
}

bool ComVantorel_FerloFileDB::clearProgress(Dictionary& record, const QString& signature)
{
    const Value& cut = record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return false;
    Dictionary progress = cut.toDictionary();
    if (!progress.contains(signature))
        return false;
    progress.remove(signature);
    if (progress.isEmpty())
        record.remove(Keys::actionsDone);
    return true;
}

void ComVantorel_FerloFileDB::completeRule(Dictionary& record, const QString& signature)
{
    clearProgress(record, signature);
    ComVantorel_FerloCopyDestinationNotes::forget(record, signature);
    for (const QString& key : Keys::failure)
        record.remove(key);
    learnSignatures(record, platform::Array{signature});
}

int ComVantorel_FerloFileDB::actionsDone(const CutRule& rule, const QString& path,
                                         const std::optional<struct statx>& now)
{
    if (rule.begunChange.isEmpty())
        return rule.done;
    const bool untouched = now && changeStamp(*now) == rule.begunChange
                           && ComVantorel_FerloRuleEngine::fileIDForStat(path, *now) == rule.begunID;
    return untouched ? rule.done : rule.done + 1;
}

void ComVantorel_FerloFileDB::logProgressNotRun(const QString& signature, const Value& stored, const QString& item,
                                                const QString& where, const QString& standsAt)
{
    const CutRule rule = cutRule(stored);
    const std::optional<struct statx> now = standsAt.isEmpty() ? std::nullopt : statOf(standsAt);
    // A rule left with nothing to do (the action under way took the item
    // where it is no longer met, say) is not named.
    const int done = actionsDone(rule, standsAt, now);
    if (done == 0 || (rule.actionCount > 0 && done >= rule.actionCount))
        return;
    PemmetLog(QStringLiteral("Rule %1 %2 after %3 of its actions on %4, %5: the actions after action %3 are not run.")
                  .arg(rule.ruleName.isEmpty() ? signature : rule.ruleName, rule.howCut(), QString::number(done), item,
                       where));
}

bool ComVantorel_FerloFileDB::putProgress(const QStringList& left, const QString& leftID, const QString& signature,
                                          const CutRule& cut, OtherItemAtName other)
{
    if (left.isEmpty())
        return false;
    const QString leftPath = rootPath_ + QLatin1Char('/') + left.join(QLatin1Char('/'));
    const QString present = ComVantorel_FerloRuleEngine::fileIDForPath(leftPath);
    const bool another = !present.isEmpty() && !leftID.isEmpty() && !sameItem(leftID, present);
    if (another && other == OtherItemAtName::refused)
        return false;
    // The action under way wrote another item at the name (sed -i): the one
    // it was handed is its output wherever it went (a backup it kept), as
    // the follower would have noted; also when the journal tells the two
    // apart no more (it linked them as one item rewritten).
    if (other == OtherItemAtName::isRewrite && !present.isEmpty() && !leftID.isEmpty() && present != leftID)
        noteOutputIdentity(leftID, signature);
    // Renamed since (its name free): the record at the name it was left
    // under, with its identity, is found again by the walk under the new one.
    if (present.isEmpty() && leftID.isEmpty())
        return false;
    // Another item at the name, not the action's doing: the record keeps
    // its own item, which the walk follows to wherever it stands in the
    // folder; gone, the item saved at the name is that one saved over (see
    // giveRecordTo).
    const QString identity = present.isEmpty() || (another && other == OtherItemAtName::leftToTheWalk) ? leftID : present;
    // The record at the name may be another item's that the user renamed
    // since within the folder (a rotation of names after an earlier kill,
    // the database written before the walk that met it was): it goes with
    // that item, as the walk takes it, and is not this one's to hold.
    moveRecordToItsItem(left, identity);
    Dictionary entry = replayedEntry(left, identity);
    giveRecordTo(entry, identity);
    if (present.isEmpty())
        noteGoneFromName(entry);
    pointMapAt(identity, left.last(), present.isEmpty() ? MapPlace::left : MapPlace::present);
    carryRecord(entry, progressCarried(signature, cut));
    if (left.size() > 1)
        noteProgressInSubfolder(left, signature);
    return true;
}

void ComVantorel_FerloFileDB::noteProgressInSubfolder(const QStringList& steps, const QString& signature)
{
    // Kept in the database: a run killed before its walk is done leaves it
    // to the next, the journal that told of it replayed and gone.
    platform::Array noted = root_.value(Keys::progressInSubfolders).toArray();
    if (!root_.value(Keys::progressInSubfolders).isArray())
        root_.setValue(Keys::progressInSubfolders, noted);
    const Value entry = platform::Array{steps.join(QLatin1Char('/')), signature};
    if (!noted.contains(entry))
        noted.append(entry);
    isDirty_ = true;
}

void ComVantorel_FerloFileDB::judgeActionUnderWay(CutRule& rule, const QString& path,
                                                  const std::optional<struct statx>& now, const QString& shown)
{
    if (rule.begunChange.isEmpty())
        return;
    const int done = actionsDone(rule, path, now);
    if (done > rule.done)
        PemmetLog(QStringLiteral("%1: action %2 of rule %3 was under way when a kill came, and the file has changed "
                                 "since: it is not run again (the file may hold a partial result).")
                      .arg(shown, QString::number(done), rule.ruleName));
    const bool untouched = done == rule.done;
    const QString begunID = rule.begunID;
    const QString begunChange = rule.begunChange;
    rule.done = done;
    rule.endUnderWay();
    if (untouched) {
        rule.leftID = begunID;
        rule.leftChange = begunChange;
    }
}

void ComVantorel_FerloFileDB::judgeCopyUnderWay(CutRule& rule, const QString& target, const QString& shown)
{
    if (rule.begunChange.isEmpty())
        return;
    // A copy is built under a hidden name beside its target and renamed into
    // place only whole (one cut short is removed): one at the target is the
    // copy made, whatever became of its source since; none is to be made.
    const bool whole = statOf(target).has_value();
    const QString begunID = rule.begunID;
    const QString begunChange = rule.begunChange;
    rule.endUnderWay();
    if (whole) {
        ++rule.done;
        PemmetLog(QStringLiteral("%1: action %2 of rule %3, a copy to %4, was under way when a kill came, and the copy "
                                 "is whole: it is not made again.")
                      .arg(shown, QString::number(rule.done), rule.ruleName, target));
        return;
    }
    rule.leftID = begunID;
    rule.leftChange = begunChange;
    PemmetLog(QStringLiteral("%1: action %2 of rule %3, a copy to %4, was under way when a kill came, and the copy "
                             "was not finished: it is made again.")
                  .arg(shown, QString::number(rule.done + 1), rule.ruleName, target));
}

std::optional<struct statx> ComVantorel_FerloFileDB::statOf(const QString& path, int flags)
{
    struct statx info {};
    if (::statx(AT_FDCWD, platform::NativePath::encode(path).constData(),
                AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW | flags,
                STATX_TYPE | STATX_INO | STATX_CTIME | STATX_SIZE | STATX_BTIME, &info)
        != 0)
        return std::nullopt;
    return info;
}

std::vector<ComVantorel_FerloFileDB::ProgressOutside> ComVantorel_FerloFileDB::takeProgressOutsideTheWalk()
{
    std::vector<ProgressOutside> taken;
    const platform::Array noted = root_.value(Keys::progressInSubfolders).toArray();
    if (root_.contains(Keys::progressInSubfolders))
        root_.remove(Keys::progressInSubfolders);
    for (const Value& each : noted) {
        const platform::Array fields = each.toArray();
        const QStringList steps = fields.at(0).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString signature = fields.at(1).toString();
        if (steps.size() < 2 || signature.isEmpty())
            continue;
        Dictionary entry = recordAt(steps);
        // Met by this run (its walk, or the actions that left the item there
        // and failed after): its progress is the walk's while it holds it,
        // and noted still, for a later run whose walk does not enter there.
        if (isMarked(entry)) {
            if (entry.value(Keys::actionsDone).toDictionary().contains(signature))
                noteProgressInSubfolder(steps, signature);
            continue;
        }
        const Value stored = entry.value(Keys::actionsDone).toDictionary().value(signature);
        if (!clearProgress(entry, signature))
            continue;
        const QString path = rootPath_ + QLatin1Char('/') + steps.join(QLatin1Char('/'));
        const QString identity = entry.value(Keys::fileID).toString();
        taken.push_back({path, identity, signature, cutRule(stored), entry, path, identity});
    }
    for (const Value& kept : root_.value(Keys::progressOutside).toArray()) {
        const Dictionary progress = kept.toDictionary();
        const QString path = progress.value(Keys::path).toString();
        if (path.startsWith(QLatin1Char('/')))
            taken.push_back({path, progress.value(Keys::fileID).toString(),
                             progress.value(Keys::ruleSignature).toString(),
                             cutRule(progress.value(Keys::actionsDone)), Dictionary(),
                             progress.value(Keys::startPath).toString(), progress.value(Keys::startID).toString()});
    }
    if (root_.contains(Keys::progressOutside))
        root_.remove(Keys::progressOutside);
    if (!taken.empty())
        isDirty_ = true;
    return taken;
}

void ComVantorel_FerloFileDB::keepProgressOutside(const ProgressOutside& progress)
{
    if (!progress.record.isEmpty()) {
        Dictionary record = progress.record;
        carryRecord(record, progressCarried(progress.signature, progress.cut));
        const qsizetype below = belowRootStart(progress.path);
        if (below >= 0)
            noteProgressInSubfolder(progress.path.mid(below).split(QLatin1Char('/')), progress.signature);
    } else {
        platform::Array kept = root_.value(Keys::progressOutside).toArray();
        if (!root_.value(Keys::progressOutside).isArray())
            root_.setValue(Keys::progressOutside, kept);
        // A journal replayed again (a run killed before the database was
        // written) tells of the same item again: the later word stands.
        for (qsizetype i = kept.count() - 1; i >= 0; --i) {
            const Dictionary earlier = kept.at(i).toDictionary();
            if (earlier.value(Keys::path).toString() == progress.path
                && earlier.value(Keys::ruleSignature).toString() == progress.signature)
                kept.removeAt(i);
        }
        Dictionary entry;
        entry.setValue(Keys::path, progress.path);
        entry.setValue(Keys::fileID, progress.itemID);
        entry.setValue(Keys::ruleSignature, progress.signature);
        entry.setValue(Keys::actionsDone, cutRuleValue(progress.cut));
        entry.setValue(Keys::startPath, progress.startPath);
        entry.setValue(Keys::startID, progress.startID);
        kept.append(entry);
    }
    isDirty_ = true;
}

bool ComVantorel_FerloFileDB::completeProgressOutside(const QString& startPath, const QString& startID,
                                                      const QString& signature)
{
    if (!root_.value(Keys::progressOutside).isArray())
        return false;
    platform::Array kept = root_.value(Keys::progressOutside).toArray();
    bool removed = false;
    for (qsizetype i = kept.count() - 1; i >= 0; --i) {
        const Dictionary progress = kept.at(i).toDictionary();
        if (progress.value(Keys::ruleSignature).toString() != signature)
            continue;
        const QString begunOn = progress.value(Keys::startID).toString();
        if (progress.value(Keys::startPath).toString() == startPath || (!startID.isEmpty() && begunOn == startID)) {
            kept.removeAt(i);
            removed = true;
        }
    }
    if (kept.isEmpty())
        root_.remove(Keys::progressOutside);
    if (removed)
        isDirty_ = true;
    return removed;
}

void ComVantorel_FerloFileDB::noteGoneFromName(Dictionary& record)
{
    // As the walk notes an item moved away: a file saved at the name later
    // is new, not this one replaced in place.
    if (!record.contains(Keys::dateMoved))
        record.setValue(Keys::dateMoved, platform::Clock::currentDate());
}

void ComVantorel_FerloFileDB::noteLeftByActions(Dictionary& record, const QString& movedBy)
{
    countMove(record, record, movedBy);
    noteGoneFromName(record);
    forgetMatches(record);
}

void ComVantorel_FerloFileDB::countMove(Dictionary& entry, const Dictionary& from, const QString& movedBy)
{
    // Read whole before the count changes: `entry` may be `from`.
    carryRecord(entry, movedState(from, movedBy));
}

Dictionary ComVantorel_FerloFileDB::movedState(const Dictionary& from, const QString& movedBy)
{
    const Value& first = from.value(Keys::dateFirstMoved);
    Dictionary state;
    state.setValue(Keys::movedCount, from.value(Keys::movedCount).toInteger() + 1);
    state.setValue(Keys::dateFirstMoved, first.isDate() ? first.toDate() : platform::Clock::currentDate());
    if (!movedBy.isEmpty())
        state.setValue(Keys::movedByRule, movedBy);
    return state;
}

Dictionary ComVantorel_FerloFileDB::failureCarried(const Dictionary& record)
{
    Dictionary failure;
    for (const QString& key : Keys::failure) {
        if (record.contains(key))
            failure.setValue(key, record.value(key));
    }
    return failure;
}

Dictionary ComVantorel_FerloFileDB::progressCarried(const QString& signature, const CutRule& cut)
{
    return Dictionary{{Keys::actionsDone, Dictionary{{signature, cutRuleValue(cut)}}}};
}

void ComVantorel_FerloFileDB::carryRecord(Dictionary& record, const Dictionary& carried)
{
    for (const auto& [key, value] : carried) {
        if (key == Keys::ruleSignature) {
            learnSignatures(record, value.toArray());
        } else if (key == Keys::signaturesTakenBack) {
            forgetSignatures(record, value.toArray());
        } else if (key == Keys::actionsDone) {
            const Value& held = record.value(Keys::actionsDone);
            Dictionary progress = held.isDictionary() ? held.toDictionary() : Dictionary();
            if (!held.isDictionary())
                record.setValue(Keys::actionsDone, progress);
            for (const auto& [signature, cut] : value.toDictionary())
                progress.setValue(signature, cut);
        } else {
            record.setValue(key, value);
        }
    }
}

void ComVantorel_FerloFileDB::forgetSignatures(Dictionary& record, const platform::Array& signatures)
{
    const Value& held = record.value(Keys::ruleSignature);
    if (!held.isArray())
        return;
    platform::Array known = held.toArray();
    for (const Value& signature : signatures) {
        const qsizetype index = known.indexOf(signature);
        if (index >= 0)
            known.removeAt(index);
    }
    if (known.isEmpty())
        record.remove(Keys::ruleSignature);
}

void ComVantorel_FerloFileDB::forgetMatches(Dictionary& record)
{
    for (const QString& key : {Keys::dateAdded, Keys::ruleSignature, Keys::lastError, Keys::lastErrorMessage,
                               Keys::lastErrorTime, Keys::dateMatched, Keys::firstExecutionErrorTime,
                               Keys::lastExecutionErrorTime, Keys::actionsFailed})
        record.remove(key);
}

bool ComVantorel_FerloFileDB::leftoverScriptRuns(qint64 process, quint64 processStart) const
{
    const platform::ProcessTable::Facts script{pid_t(process), 0, processStart, false};
    if (process <= 0 || !platform::ProcessTable::isRunning(script))
        return false;
    const std::optional<double> running = platform::ProcessTable::secondsRunning(script);
    if (!running || *running <= leftoverScriptBound_)
        return true;
    PemmetLog(QStringLiteral("A script a killed run left running (process %1) has run for %2 seconds, longer than "
                             "the %3 any script may: it is ended, and its action is judged on its file.")
                  .arg(process)
                  .arg(qint64(*running))
                  .arg(leftoverScriptBound_));
    platform::ProcessTable::end(script);
    return false;
}
