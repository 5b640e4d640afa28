// The replay of a file database's journal after a kill (see FileDB.h):
// what each line tells of an item goes into its record, in the order the
// lines were written, the item found by its identity as actions changed it.

#include "model/engine/FileDB.h"
#include "model/engine/FileDBJournalLine.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "pemmet/Logging.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

using Keys = ComVantorel_FerloFileDB::Keys;
using JournalLine = ComVantorel_FerloFileDB::JournalLine;
using platform::Dictionary;
using platform::Value;

namespace {

// Whether `line` tells that the run `note` belongs to completed: a
// completed line of its rule begun where it began, or, for a step, where
// the step left the item or on the item it left (a run that went on with
// it, under the name the user gave it meanwhile).
bool completes(const JournalLine& line, const JournalLine& note)
{
    return line.kind == JournalLine::Kind::completed && line.signature == note.signature
           && (line.steps == note.steps || (!note.leftSteps.isEmpty() && line.steps == note.leftSteps)
               || (note.kind == JournalLine::Kind::step && !line.itemID.isEmpty() && line.itemID == note.leftID));
}

// Whether `steps`, a path below the root, may name a record.
bool isRecordPath(const QStringList& steps)
{
    return !steps.isEmpty() && !steps.contains(QStringLiteral("..")) && !steps.contains(QStringLiteral("."));
}

} // namespace

// What a replay gathers from the journal's lines before it puts the rules
// not completed into records.
struct ComVantorel_FerloFileDB::Replay {
    // Notes of copies, and rule parts done, whose runs the journal does not
    // show completed.
    std::vector<JournalLine> copies;
    std::vector<JournalLine> parts;
    // The completed line just before, while the next may name its output,
    // and where items went with what their records knew.
    std::optional<JournalLine> lastCompleted;
    // Where an item went with what its record knew, or (`to` empty) a name
    // a rule's actions took the item `itemID` away from, by the rule named
    // `movedBy`.
    struct Carry {
        QStringList from;
        QStringList to;
        QString itemID;
        int index = 0;
        QString movedBy;
    };
    std::vector<Carry> carries;
    int replayed = 0;
};

int ComVantorel_FerloFileDB::replayJournal()
{
    std::vector<JournalLine> lines = readJournalLines();
    if (lines.empty())
        return 0;
    noteSuccessors(lines);
    Replay replay;
    for (JournalLine& line : lines)
        takeLine(replay, std::move(line));
    // Those a chain of follows did not place again were let go, as by the walk.
    displacedRecords_.clear();
    const int noted = replayUnfinished(replay);
    successors_.clear();
    leftAt_.clear();
    mapPlaces_.clear();
    if (replay.replayed > 0 || noted > 0)
        isDirty_ = true;
    if (replay.replayed > 0)
        PemmetLog(QStringLiteral("Recovered %1 completed actions for %2 from its journal.")
                      .arg(replay.replayed)
                      .arg(rootPath_));
    if (noted > 0)
        PemmetLog(QStringLiteral("Recovered %1 copies begun for %2 from its journal.").arg(noted).arg(rootPath_));
    return replay.replayed;
}

void ComVantorel_FerloFileDB::takeLine(Replay& replay, JournalLine&& line)
{
    if (line.kind != JournalLine::Kind::completed)
        replay.lastCompleted.reset();
    std::vector<JournalLine>& parts = replay.parts;
    // A line of the same rule's run as `part`, named where it began or where it left the item.
    const auto sameRun = [&line](const JournalLine& part) {
        return part.signature == line.signature && (part.steps == line.steps || part.leftSteps == line.steps);
    };
    switch (line.kind) {
    case JournalLine::Kind::rule:
        return;
    case JournalLine::Kind::copy: {
        // The copy is the action under way of its run's latest step.
        const auto step = std::find_if(parts.rbegin(), parts.rend(), sameRun);
        if (step != parts.rend())
            step->copyTarget = line.copyTarget;
        replay.copies.push_back(std::move(line));
        return;
    }
    case JournalLine::Kind::output:
        noteOutputIdentity(line.itemID, line.signature);
        return;
    case JournalLine::Kind::process: {
        // The action under way of the latest step of its run.
        const auto step = std::find_if(parts.rbegin(), parts.rend(), sameRun);
        if (step != parts.rend()) {
            step->process = line.process;
            step->processStart = line.processStart;
        }
        return;
    }
    case JournalLine::Kind::step:
        addStep(parts, std::move(line));
        return;
    case JournalLine::Kind::failed: {
        // Nothing is under way: the failure is retried as the record says,
        // from the action that failed where the actions done left the item;
        // with none done, from the first.
        const auto step = std::find_if(parts.rbegin(), parts.rend(), sameRun);
        if (step != parts.rend() && step->done > 0)
            step->failed = true;
        else
            std::erase_if(parts, sameRun);
        return;
    }
    case JournalLine::Kind::completed:
        replayCompleted(replay, std::move(line));
        return;
    case JournalLine::Kind::left:
        // After the carries of the lines before it, as the pass noted it.
        replay.carries.push_back({line.steps, {}, line.itemID, line.index, line.ruleName});
        return;
    case JournalLine::Kind::record:
        // At once: the lines after it name the item where the walk found it.
        replayRecordChange(line);
        return;
    case JournalLine::Kind::carried: {
        // A failed run's progress as the pass kept it, which stands for
        // what its step lines tell.
        const Dictionary kept = line.carried.value(Keys::actionsDone).toDictionary();
        std::erase_if(parts, [&](const JournalLine& part) {
            return part.failed && kept.contains(part.signature)
                   && (part.leftSteps == line.steps || part.steps == line.steps);
        });
        // At once too: the carries and steps applied after the lines read
        // what it gave the record, as the pass's later lines did.
        replayCarried(line);
        return;
    }
    }
}

void ComVantorel_FerloFileDB::replayRecordChange(const JournalLine& line)
{
    using Kind = ComVantorel_FerloRecordChanges::Change::Kind;
    std::optional<Dictionary> holding = contentsHolding(line.steps);
    if (!holding)
        return;
    Dictionary& contents = *holding;
    const QString& name = line.steps.last();
    const Value& other = line.otherName.isEmpty() ? Value() : contents.value(line.otherName);
    const Dictionary otherRecord = other.toDictionary();
    // A record another item holds now is not the one the walk changed.
    const bool otherIsItems = other.isDictionary() && sameItem(otherRecord.value(Keys::fileID).toString(), line.itemID);
    switch (line.change) {
    case Kind::followed: {
        // Its record where the walk found it, or where a follow before this
        // one (a swap's, a rotation's) put it aside, as the walk held it.
        Dictionary record = otherIsItems ? otherRecord : displacedRecords_.take(line.itemID);
        if (record.isEmpty())
            return;
        if (otherIsItems)
            contents.remove(line.otherName);
        const Value& held = contents.value(name);
        const QString heldID = held.toDictionary().value(Keys::fileID).toString();
        if (held.isDictionary() && !heldID.isEmpty() && !sameItem(heldID, line.itemID))
            displacedRecords_.insert(heldID, held.toDictionary());
        followRecord(contents, record, name);
        break;
    }
    case Kind::given: {
        const Value& held = contents.value(name);
        if (!held.isDictionary())
            return;
        Dictionary record = held.toDictionary();
        giveRecordTo(record, line.itemID);
        break;
    }
    case Kind::fresh:
        freshRecord(contents, name, line.itemID);
        break;
    case Kind::learned: {
        if (!other.isDictionary())
            return;
        Dictionary record = contents.value(name).toDictionary();
        if (!contents.value(name).isDictionary()) {
            record.setValue(Keys::fileID, line.itemID);
            contents.setValue(name, record);
        }
        learnSignatures(record, otherRecord.value(Keys::ruleSignature).toArray());
        break;
    }
    }
    pointMapAt(line.itemID, name, MapPlace::left);
    isDirty_ = true;
}

void ComVantorel_FerloFileDB::replayCarried(const JournalLine& line)
{
    Dictionary record = recordAt(line.steps);
    const QString recorded = record.value(Keys::fileID).toString();
    // The pass found or made the record by its item, with the record lines
    // before this one: one that holds another item now is not the one.
    if (!record.isEmpty() && !line.itemID.isEmpty() && !recorded.isEmpty() && !sameItem(recorded, line.itemID))
        return;
    if (record.isEmpty())
        record = replayedEntry(line.steps, line.itemID);
    carryRecord(record, line.carried);
    // As the pass notes it: a later walk may not enter there.
    if (line.steps.size() > 1) {
        for (const auto& [signature, cut] : line.carried.value(Keys::actionsDone).toDictionary())
            noteProgressInSubfolder(line.steps, signature);
    }
    isDirty_ = true;
}

void ComVantorel_FerloFileDB::replayCompleted(Replay& replay, JournalLine&& line)
{
    std::erase_if(replay.copies, [&](const JournalLine& note) { return completes(line, note); });
    std::erase_if(replay.parts, [&](const JournalLine& part) { return completes(line, part); });
    const QString path = rootPath_ + QLatin1Char('/') + line.steps.join(QLatin1Char('/'));
    // Gone on with outside the walk by a run a kill then cut (its
    // progress in the database already).
    completeProgressOutside(path, line.itemID, line.signature);
    // An output named by its path alone (a move's), gone from there: the
    // item a step of its rule left there, which the user renamed since.
    QString itemID = line.itemID;
    if (itemID.isEmpty()) {
        const auto left = leftAt_.constFind({path, line.signature});
        if (left != leftAt_.cend() && ComVantorel_FerloRuleEngine::fileIDForPath(path).isEmpty())
            itemID = *left;
    }
    if (replayLine(line.steps, line.signature, itemID, line.itemID.isEmpty() ? MapPlace::left : MapPlace::runStart))
        ++replay.replayed;
    // The line after a completed one, of its rule and without an
    // identity, is where the actions left the item in the folder: it
    // takes what the record where the run began knew of the item.
    const std::optional<JournalLine>& last = replay.lastCompleted;
    if (last && line.itemID.isEmpty() && last->signature == line.signature)
        replay.carries.push_back({last->steps, line.steps, last->itemID, line.index});
    replay.lastCompleted = line.itemID.isEmpty() ? std::nullopt : std::optional(std::move(line));
}

int ComVantorel_FerloFileDB::replayUnfinished(Replay& replay)
{
    int noted = 0;
    for (const JournalLine& note : replay.copies)
        noted += replayCopyDestination(note.steps, note.signature, note.itemID, note.copyTarget) ? 1 : 0;
    // The runs not completed and the moves of items, in the order of their
    // lines: an item a later rule moved on takes what the earlier ones left
    // in its record (both lists are in that order already).
    const auto apply = [this](const Replay::Carry& carry) {
        if (carry.to.isEmpty())
            replayNameLeft(carry.from, carry.itemID, carry.movedBy);
        else
            carrySignatures(carry.from, carry.to, carry.itemID);
    };
    auto carry = replay.carries.cbegin();
    for (const JournalLine& part : replay.parts) {
        for (; carry != replay.carries.cend() && carry->index < part.index; ++carry)
            apply(*carry);
        replay.replayed += replayStep(part) ? 1 : 0;
    }
    for (; carry != replay.carries.cend(); ++carry)
        apply(*carry);
    return noted;
}

void ComVantorel_FerloFileDB::replayNameLeft(const QStringList& steps, const QString& itemID, const QString& movedBy)
{
    Dictionary record = recordAt(steps);
    if (record.isEmpty())
        return;
    // A record the name has given to another item since is that item's.
    const QString recorded = record.value(Keys::fileID).toString();
    if (!itemID.isEmpty() && !recorded.isEmpty() && !sameItem(recorded, itemID))
        return;
    noteLeftByActions(record, movedBy);
    isDirty_ = true;
}

void ComVantorel_FerloFileDB::noteSuccessors(const std::vector<JournalLine>& lines)
{
    // Each run's item as its actions left it, by the path where the run
    // began and its rule: one left at the same path as another item than
    // before was rewritten there.
    struct Position {
        QString path;
        QString itemID;
        // What the action under way began on, when the run's last line began
        // one, and whether that action started a script.
        bool underWay = false;
        bool scripted = false;
    };
    QHash<QPair<QStringList, QString>, Position> at;
    for (const JournalLine& line : lines) {
        if (line.kind == JournalLine::Kind::process) {
            const auto run = at.find({line.steps, line.signature});
            if (run != at.end())
                run->scripted = true;
            continue;
        }
        if (line.kind != JournalLine::Kind::step && line.kind != JournalLine::Kind::completed)
            continue;
        const QPair<QStringList, QString> run{line.steps, line.signature};
        const QString startPath = rootPath_ + QLatin1Char('/') + line.steps.join(QLatin1Char('/'));
        auto now = at.find(run);
        if (now == at.end())
            now = at.insert(run, {startPath, line.itemID});
        const bool step = line.kind == JournalLine::Kind::step;
        const QString path = step ? line.leftPath : startPath;
        const QString& identity = step ? line.leftID : line.itemID;
        if (step && !identity.isEmpty())
            leftAt_.insert({path, line.signature}, identity);
        if (!identity.isEmpty()) {
            if (path == now->path && !now->itemID.isEmpty() && identity != now->itemID)
                successors_.insert(now->itemID, identity);
            *now = {path, identity, step && !line.leftChange.isEmpty()};
        }
        if (!step)
            at.erase(now);
    }
    // The script a kill came in replaced the item it began on (sed -i),
    // with no line to tell: the item at its path is what it left. No other
    // action puts another item at its item's name.
    // What it began on is the original it kept beside its rewrite (a
    // backup), wherever that stands: the rule's output, done for it as for
    // the rewrite, even when that action was the rule's last.
    for (auto run = at.cbegin(); run != at.cend(); ++run) {
        const Position& left = run.value();
        if (!left.underWay || !left.scripted || left.itemID.isEmpty())
            continue;
        const QString present = ComVantorel_FerloRuleEngine::fileIDForPath(left.path);
        if (present.isEmpty() || present == left.itemID)
            continue;
        successors_.insert(left.itemID, present);
        const QStringList steps = recordSteps(left.path);
        const Dictionary record = steps.isEmpty() ? Dictionary() : recordAt(steps);
        noteOutputIdentity(left.itemID, run.key().second, record.value(Keys::ruleSignature).toArray());
    }
}

namespace {

// The identity reached from `from` through `successors`, to the end of its
// chain or to `stopAt`, whichever comes first. Bounded: a journal of a loop
// of rewrites must not hang the replay.
QString lastSuccessor(const QHash<QString, QString>& successors, const QString& from,
                      const QString& stopAt = QString())
{
    QString at = from;
    for (int hops = 0; hops < 64 && (stopAt.isEmpty() || at != stopAt); ++hops) {
        const auto next = successors.constFind(at);
        if (next == successors.cend())
            break;
        at = *next;
    }
    return at;
}

} // namespace

QString ComVantorel_FerloFileDB::latestOf(const QString& itemID) const
{
    return lastSuccessor(successors_, itemID);
}

bool ComVantorel_FerloFileDB::sameItem(const QString& earlier, const QString& later) const
{
    if (earlier == later)
        return true;
    return !earlier.isEmpty() && !later.isEmpty()
           && (lastSuccessor(successors_, earlier, later) == later || lastSuccessor(successors_, later, earlier) == earlier);
}

QStringList ComVantorel_FerloFileDB::recordSteps(const QString& path) const
{
    const qsizetype below = belowRootStart(path);
    if (below < 0)
        return QStringList();
    const QStringList steps = path.mid(below).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return isRecordPath(steps) ? steps : QStringList();
}

void ComVantorel_FerloFileDB::addStep(std::vector<JournalLine>& parts, JournalLine step) const
{
    step.leftSteps = recordSteps(step.leftPath);
    // Where an action done left the item inside the folder: the line before
    // a run's first action tells where none has yet.
    if (step.done > 0) {
        step.inFolderSteps = step.leftSteps;
        step.inFolderID = step.leftID;
    }
    // The later step of the same run stands for the earlier, which still
    // tells where the item was last left inside the folder.
    const auto earlier = std::find_if(parts.begin(), parts.end(), [&](const JournalLine& part) {
        return part.steps == step.steps && part.signature == step.signature;
    });
    if (earlier != parts.end()) {
        if (step.leftSteps.isEmpty()) {
            step.inFolderSteps = earlier->inFolderSteps;
            step.inFolderID = earlier->inFolderID;
        }
        parts.erase(earlier);
    }
    parts.push_back(std::move(step));
}

bool ComVantorel_FerloFileDB::replayStep(const JournalLine& part)
{
    CutRule cut{part.done, part.ruleName};
    cut.actionCount = part.actionCount;
    cut.handedValues = part.handedValues;
    cut.failed = part.failed;
    if (part.failed) {
        cut.leftID = part.leftChange.isEmpty() ? QString() : part.leftID;
        cut.leftChange = part.leftChange;
    } else {
        cut.begunID = part.leftChange.isEmpty() ? QString() : part.leftID;
        cut.begunChange = part.leftChange;
    }
    const bool underWay = !cut.begunChange.isEmpty();
    const bool copying = underWay && !part.copyTarget.isEmpty();
    // A process the killed run left running: its item waits until it ends.
    if (underWay && leftoverScriptRuns(part.process, part.processStart)) {
        cut.process = part.process;
        cut.processStart = part.processStart;
    } else if (copying) {
        judgeCopyUnderWay(cut, part.copyTarget, part.steps.join(QLatin1Char('/')));
    } else if (underWay && !part.leftSteps.isEmpty()) {
        // Judged now, once, on the item as the kill left it: a line replayed
        // again (after another kill) tells of the world it was written in.
        judgeActionUnderWay(cut, part.leftPath, statOf(part.leftPath), part.leftSteps.join(QLatin1Char('/')));
    }
    // The item the run moved within the folder takes what the record where
    // the run began knew of it (the rules done on it before), as the walk
    // would have carried it there.
    if (!part.leftSteps.isEmpty() && part.leftSteps != part.steps)
        carrySignatures(part.steps, part.leftSteps, part.leftID);
    // Its last action ended under way: the rule is done on what it left.
    if (cut.actionCount > 0 && cut.done >= cut.actionCount && !part.leftSteps.isEmpty()) {
        const QString present = ComVantorel_FerloRuleEngine::fileIDForPath(part.leftPath);
        return replayLine(part.leftSteps, part.signature, present.isEmpty() ? part.leftID : present);
    }
    // Only a script's process may have written another item at the name
    // (sed -i); what any other action began on (a copy's source, a rename's
    // item) keeps its identity whatever it did, and another item at the name
    // is not its doing. A failed action is retried on its own item too.
    const OtherItemAtName other = underWay && part.process != 0 && !copying ? OtherItemAtName::isRewrite
                                  : underWay || part.failed                ? OtherItemAtName::leftToTheWalk
                                                                           : OtherItemAtName::refused;
    if (putProgress(part.leftSteps, part.leftID, part.signature, cut, other))
        return true;
    // Left outside the folder (a copy, a move out) where it still stands:
    // the rule goes on with it there, and is done with the item in the
    // folder as the last action done inside the folder left it.
    if (part.leftSteps.isEmpty() && !part.leftID.isEmpty()
        && ComVantorel_FerloRuleEngine::fileIDForPath(part.leftPath) == part.leftID) {
        keepProgressOutside({part.leftPath, part.leftID, part.signature, cut, Dictionary(),
                             rootPath_ + QLatin1Char('/') + part.steps.join(QLatin1Char('/')), part.itemID});
        if (!part.inFolderSteps.isEmpty())
            replayLine(part.inFolderSteps, part.signature, part.inFolderID);
        else
            replayDoneAtItsName(part);
        return true;
    }
    // Gone from there: the rule goes on with the item the last action done
    // inside the folder left, as that left it; unless that is the item that
    // went out (a move, not a copy), which no walk of this folder meets again.
    CutRule inFolder = cut;
    inFolder.endUnderWay();
    const bool itemWentOut =
        part.leftSteps.isEmpty() && !part.leftID.isEmpty() && sameItem(part.inFolderID, part.leftID);
    if (part.done > 0 && !itemWentOut
        && putProgress(part.inFolderSteps, part.inFolderID, part.signature, inFolder, OtherItemAtName::refused))
        return true;
    // Left outside by its first action (a copy) with the item it began
    // with still there as it was: the rule runs again from its first action.
    const QString itemPath = rootPath_ + QLatin1Char('/') + part.steps.join(QLatin1Char('/'));
    if (part.inFolderSteps.isEmpty() && !part.itemID.isEmpty()
        && ComVantorel_FerloRuleEngine::fileIDForPath(itemPath) == part.itemID)
        return false;
    // Moved out of the folder, or gone: no walk meets the item to go on with it.
    logProgressNotRun(part.signature, cutRuleValue(cut), part.steps.join(QLatin1Char('/')),
                      QStringLiteral("which is no longer in %1 (%2)").arg(rootPath_, part.leftPath), part.leftPath);
    return replayDoneAtItsName(part);
}

bool ComVantorel_FerloFileDB::replayDoneAtItsName(const JournalLine& part)
{
    // The item itself went out (a move, not a copy, took it): its name was
    // left by the rule's action, as the pass notes once the item's rules are
    // done, so a file put there since is new.
    if (part.done > 0 && !part.itemID.isEmpty() && sameItem(part.itemID, part.leftID)) {
        replayNameLeft(part.steps, part.itemID, part.ruleName);
        return true;
    }
    return replayLine(part.steps, part.signature, part.itemID, MapPlace::runStart);
}

bool ComVantorel_FerloFileDB::replayCopyDestination(const QStringList& steps, const QString& signature,
                                                    const QString& itemID, const QString& target)
{
    const QString itemPath = rootPath_ + QLatin1Char('/') + steps.join(QLatin1Char('/'));
    const QString present = ComVantorel_FerloRuleEngine::fileIDForPath(itemPath);
    // The item copied is gone, or another took its name: nothing will
    // copy it again.
    if (present.isEmpty() || (!itemID.isEmpty() && present != itemID))
        return false;
    Dictionary entry = replayedEntry(steps, itemID);
    return ComVantorel_FerloCopyDestinationNotes::addToRecord(entry, signature, target);
}

bool ComVantorel_FerloFileDB::replayLine(const QStringList& steps, const QString& signature, const QString& itemID,
                                         MapPlace goneFrom)
{
    const QString itemPath = rootPath_ + QLatin1Char('/') + steps.join(QLatin1Char('/'));
    const QString present = itemID.isEmpty() ? QString() : ComVantorel_FerloRuleEngine::fileIDForPath(itemPath);
    // Another item took the name than the journal tells the actions made of
    // the one acted on (an editor saved over it, or the user gave the name
    // to another): the record at the name, its item's, learns the rule as
    // a database written before the kill would have held it. The walk then
    // gives it to the item saved in its place, or to its own item wherever
    // that stands in the folder. A record of another item is left alone.
    const bool replaced = !present.isEmpty() && !sameItem(itemID, present);
    if (replaced) {
        const Dictionary held = recordAt(steps);
        if (!held.isEmpty() && !sameItem(held.value(Keys::fileID).toString(), itemID))
            return false;
    }
    // Its name free, the record there may be one the walk that was killed
    // had already handed to its own item under another name.
    if (present.isEmpty() && !itemID.isEmpty())
        moveRecordToItsItem(steps, itemID);
    Dictionary entry = replayedEntry(steps, itemID);
    // An item renamed or moved since is found again by its identity: the
    // one the rule left at the path (a rewrite's), whatever the record held.
    if (present.isEmpty() && !itemID.isEmpty()) {
        giveRecordTo(entry, itemID);
        noteGoneFromName(entry);
        pointMapAt(itemID, steps.last(), goneFrom);
    }
    // The item the rule left at the path (one a script rewrote there) is
    // what the record belongs to now, whatever the walk began with.
    if (!replaced && !present.isEmpty() && entry.value(Keys::fileID).toString() != present) {
        giveRecordTo(entry, present);
        pointMapAt(present, steps.last(), MapPlace::present);
    }
    completeRule(entry, signature);
    return true;
}

void ComVantorel_FerloFileDB::carrySignatures(const QStringList& from, const QStringList& to, const QString& itemID)
{
    if (itemID.isEmpty() || from == to || !isRecordPath(from) || !isRecordPath(to))
        return;
    Dictionary source = recordAt(from);
    if (source.isEmpty() || !sameItem(source.value(Keys::fileID).toString(), itemID))
        return;
    const platform::Array known = source.value(Keys::ruleSignature).toArray();
    // Copied: making the target record may move records about.
    const Value cut = source.value(Keys::actionsDone);
    if (known.isEmpty() && !cut.isDictionary())
        return;
    Dictionary target = replayedEntry(to, itemID);
    // One an output's line made there by its path alone is this item's.
    if (target.value(Keys::fileID).toString().isEmpty())
        target.setValue(Keys::fileID, itemID);
    // The rules a kill cut on the item go with it, but for those the
    // target holds progress of already (a later line put it there): left
    // at the old name, they would be dropped with its record there.
    Dictionary carried{{Keys::ruleSignature, known}};
    Dictionary moving;
    const Dictionary held = target.value(Keys::actionsDone).toDictionary();
    for (const auto& [signature, stored] : cut.toDictionary()) {
        if (held.contains(signature))
            continue;
        moving.setValue(signature, stored);
        if (to.size() > 1)
            noteProgressInSubfolder(to, signature);
    }
    if (!moving.isEmpty())
        carried.setValue(Keys::actionsDone, moving);
    carryRecord(target, carried);
    // As the walk that met it there would: a rename by the user since is
    // followed from there.
    pointMapAt(itemID, to.last(), MapPlace::left);
    // Unless the record itself went there (the item's own, renamed).
    if (cut.isDictionary() && !source.isSameObject(target))
        source.remove(Keys::actionsDone);
}

void ComVantorel_FerloFileDB::appendMissing(platform::Array& signatures, const platform::Array& more)
{
    for (const Value& signature : more) {
        if (!signatures.contains(signature))
            signatures.append(signature);
    }
}

Dictionary ComVantorel_FerloFileDB::recordAt(const QStringList& steps)
{
    Dictionary contents = contentsTable();
    Dictionary entry;
    for (const QString& step : steps) {
        const Value& found = contents.value(step);
        if (!found.isDictionary())
            return Dictionary();
        entry = found.toDictionary();
        contents = entry.value(Keys::contents).toDictionary();
    }
    return entry;
}

Dictionary ComVantorel_FerloFileDB::replayedEntry(const QStringList& steps, const QString& itemID)
{
    Dictionary contents = contentsTable();
    Dictionary entry;
    QString path = rootPath_;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        path += QLatin1Char('/') + steps[i];
        const Value& existing = contents.value(steps[i]);
        const bool last = i + 1 == steps.size();
        if (existing.isDictionary()) {
            entry = existing.toDictionary();
        } else {
            entry = Dictionary();
            entry.setValue(Keys::fileID, last && !itemID.isEmpty() ? itemID
                                                                   : ComVantorel_FerloRuleEngine::fileIDForPath(path));
            contents.setValue(steps[i], entry);
        }
        // The walk finds the item by its identity should the user rename it
        // before the walk meets it: the file map points at the record. Where
        // another item stands at the name now, it is only where the item
        // was, which any later place the lines tell of outranks.
        const QString recordID = last ? entry.value(Keys::fileID).toString() : QString();
        const QString standing = recordID.isEmpty() ? QString() : ComVantorel_FerloRuleEngine::fileIDForPath(path);
        if (!standing.isEmpty())
            pointMapAt(recordID, steps[i], sameItem(recordID, standing) ? MapPlace::present : MapPlace::runStart);
        if (i + 1 < steps.size())
            contents = folderContents(entry);
    }
    return entry;
}

void ComVantorel_FerloFileDB::pointMapAt(const QString& itemID, const QString& name, MapPlace place)
{
    // Where the item stands outranks where a line left it, which outranks
    // where a run began on it (a completed line names that): a name it left
    // points at it only while the replay knows of none better or later.
    const auto known = mapPlaces_.constFind(itemID);
    if (known != mapPlaces_.cend() && *known > place)
        return;
    mapPlaces_.insert(itemID, place);
    updateFileMapEntry(mapTable_, itemID, name);
}
