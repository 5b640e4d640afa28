/*
 * Checks what a scenario with kills left behind against a model of its files and rules. The
 * evidence is read back from the script log, the count log, the folder of copies, the inbox and
 * the worker's own log. A file is recognised by the id that opens its text, since its name and
 * folder can change, and the text it should hold is rebuilt from the steps that logged an end.
 * From the same traces, takeOver judges how far each rule got on one file, while faults compares
 * the final state with the model and returns a line for each mismatch.
 */
#include "tests/worker/CutRuleScenario.h"

#include "model/files/Common.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace ferlotest {

namespace {

// A file that cannot be opened reads as empty, just like an empty one. The texts from textOf hold
// at least the id and a newline, so a missing file still fails the comparisons in faults.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString CutRuleScenario::describe(const Step& step)
{
    // Indexed by the numeric value of the kind, so the order here must match the order of the Kind
    // enum. A kind added there needs its name at the same position.
    static const char* const names[]
        = {"rename", "rewrite",   "copy",    "move into In", "move into Sorted", "append",
           "count",  "kill",      "continue", "move into Outbox", "fail until fixed"};
    QString text = step.tag + QLatin1Char(' ') + QLatin1String(names[int(step.kind)]);
    if (step.kind != Kind::kill && step.hook != Hook::none)
        text += step.hook == Hook::before ? QStringLiteral(" (kills before)") : QStringLiteral(" (kills after)");
    return text;
}

// The three sources are read one after another, so a worker still running could leave them out of
// step with each other.
Traces CutRuleScenario::traces() const
{
    return Traces{tally(scriptLog), countedRuns(), findBelow(copies)};
}

// Sums up a rule from the traces of its steps, whatever their order. With append, copy and rename,
// where the append logged its end, the copy exists and the name has no new prefix, 2 of 3 steps
// are done and the result is partialPastACopy.
RuleState CutRuleScenario::stateOn(const FileModel& file, const RuleModel& rule, const QString& path,
                                   const Traces& now)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    int steps = 0;
    int done = 0;
    bool copied = false;
    for (const Step& step : rule.steps) {
        bool ran = false;
        switch (step.kind) {
        case Kind::append:
        case Kind::rewrite:
        case Kind::kill:
        case Kind::fail:
            // A "D" line marks a run that ended. One that merely began has a "B" line and does not
            // count as run.
            ran = now.scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id)) > 0;
            break;
        case Kind::count:
            ran = now.counted.value(step.tag + QLatin1Char(' ') + file.id) > 0;
            break;
        // The model holds the number of prefixes to compare with, so prefixes the file already had
        // do not pass for this rename.
        case Kind::rename:
            ran = prefixCount(name) > file.prefixes;
            break;
        case Kind::copy:
            // Also remembered in copied, because a rule cut after its copy gets a state of its own
            // below.
            ran = copied = !now.copied.mains.value(file.id).isEmpty();
            break;
        case Kind::moveIn:
            ran = path.startsWith(QLatin1String("In/"));
            break;
        case Kind::moveOut:
            ran = path.startsWith(QLatin1String("Sorted/"));
            break;
        case Kind::moveAway:
            ran = path.startsWith(QLatin1String("Outbox/"));
            break;
        // This kind leaves no trace of its own. Counting it as a step would keep a finished rule
        // from ever being complete.
        case Kind::carryOn:
            continue;
        }
        ++steps;
        done += ran ? 1 : 0;
    }
    // Tested first, so that a rule without countable steps (0 of 0) is untouched and not complete.
    if (done == 0)
        return RuleState::untouched;
    if (done == steps)
        return RuleState::complete;
    return copied ? RuleState::partialPastACopy : RuleState::partial;
}

// The single-step counterpart of stateOn. Copies and moves fall to the default and count as not
// done, so the walk in takeOver stops at them at the latest.
bool CutRuleScenario::stepDoneOn(const FileModel& file, const Step& step, const QString& name, const Traces& now)
{
    switch (step.kind) {
    case Kind::append:
    case Kind::rewrite:
    case Kind::kill:
    case Kind::fail:
        return now.scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id)) > 0;
    case Kind::count:
        return now.counted.value(step.tag + QLatin1Char(' ') + file.id) > 0;
    case Kind::rename:
        return prefixCount(name) > file.prefixes;
    default:
        return false;
    }
}

// Works out what another file would inherit from this file's record: finished rules, finished
// steps of a partial rule, and the step that was under way. The name is handed to stateOn as the
// path, so move steps count as run only if it includes the folder.
std::optional<TakenOver> CutRuleScenario::takeOver(const FileModel& file, const QString& name,
                                                   const Traces& now) const
{
    TakenOver taken;
    for (const RuleModel& rule : rules) {
        const RuleState state = stateOn(file, rule, name, now);
        // One rule cut after its copy voids the whole answer, including what was gathered from the
        // rules before it.
        if (state == RuleState::partialPastACopy)
            return std::nullopt;
        if (state == RuleState::complete)
            taken.done.insert(rule.name);
        if (state != RuleState::partial)
            continue;
        // Steps run in order, so the first one not done is where the rule was cut. If the append
        // is done and the rename after it is not, the append's tag goes to stepsDone, the rename's
        // tag to underWay, and later steps are left out.
        for (const Step& step : rule.steps) {
            if (step.kind == Kind::carryOn)
                break;
            if (!stepDoneOn(file, step, name, now)) {
                // A failure ended its step: nothing is under way.
                if (step.kind != Kind::fail || !failedLast(step, file))
                    taken.underWay.insert(step.tag);
                break;
            }
            taken.stepsDone.insert(step.tag);
        }
    }
    return taken;
}

// A rewrite that is merely under way still counts as one that may run, since underWay is not
// consulted. Dropped rules, finished rules and finished steps are ruled out.
bool CutRuleScenario::rewriteMayRun(const TakenOver& taken) const
{
    for (const RuleModel& rule : rules) {
        for (const Step& step : rule.steps) {
            if (step.kind == Kind::rewrite && !rule.dropped() && !taken.done.contains(rule.name)
                && !taken.stepsDone.contains(step.tag))
                return true;
        }
    }
    return false;
}

// Looks for a single rule that does both after its move into Outbox, in either order. Move,
// rename, rewrite gives true; rename, move, rewrite gives false, because the rename came before
// the move.
bool CutRuleScenario::rewrittenAndRenamedInOutbox() const
{
    for (const RuleModel& rule : rules) {
        bool moved = false;
        bool rewritten = false;
        bool renamed = false;
        for (const Step& step : rule.steps) {
            moved = moved || step.kind == Kind::moveAway;
            rewritten = rewritten || (moved && step.kind == Kind::rewrite);
            renamed = renamed || (moved && step.kind == Kind::rename);
        }
        if (rewritten && renamed)
            return true;
    }
    return false;
}

// Searches from the newest line back and judges by the first one for this tag and id, whatever its
// leading word. An "F" line followed by a "B" or "D" line for the same pair therefore no longer
// counts as a failure.
bool CutRuleScenario::failedLast(const Step& step, const FileModel& file) const
{
    const QStringList logged = lines(scriptLog);
    const QString which = step.tag + QLatin1Char(' ') + file.id;
    for (auto line = logged.crbegin(); line != logged.crend(); ++line) {
        if (line->section(QLatin1Char(' '), 1) == which)
            return line->startsWith(QLatin1String("F "));
    }
    return false;
}

// What the program logged in this scenario.
QStringList CutRuleScenario::workerLog() const
{
    // logStart is an offset in bytes, so the cut has to be made before decoding. In the decoded
    // string, characters of several bytes would shift it.
    return QString::fromUtf8(bytesOf(ComVantorel_FerloCommon::ferloLogFilePath()).mid(logStart))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList CutRuleScenario::lines(const QString& path)
{
    return QString::fromUtf8(bytesOf(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Maps each id to the paths, relative to the folder, of the files whose text begins with it, with
// ".bak" files kept apart. Doubled files show up as a list longer than one. The iterator promises
// no order, so the first entry means something only when it is the sole one.
Found CutRuleScenario::findBelow(const QString& folderPath)
{
    Found found;
    QDirIterator it(folderPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folderPath).relativeFilePath(path);
        (relative.endsWith(QLatin1String(".bak")) ? found.backups : found.mains)[firstWord(bytesOf(path))].append(
            relative);
    }
    return found;
}

// "<word> <tag> <id>" lines of `path` counted by "<word> <tag> <id>".
QHash<QString, int> CutRuleScenario::tally(const QString& path)
{
    QHash<QString, int> counts;
    for (const QString& line : lines(path))
        ++counts[line];
    return counts;
}

// The runs of each counting action on each file: its lines name the
// file as it was then, which only one file that lived at that time could be.
QHash<QString, int> CutRuleScenario::countedRuns() const
{
    QHash<QString, int> counts;
    const QStringList logged = lines(countLog);
    // The position in the log serves as the clock: bornAt and diedAt are compared with it, so they
    // must be counted in lines of this same log.
    for (qsizetype at = 0; at < logged.size(); ++at) {
        const QString tag = logged.at(at).section(QLatin1Char(' '), 0, 0);
        // The name may contain spaces, so it is everything after the tag. The stem is what remains
        // without the two-character prefixes, the ".t" and a copy's number: "a 2.t" becomes "a 2"
        // and then "a". A file's own stem must not end in a space and digits, or it would not
        // match.
        const QString name = logged.at(at).section(QLatin1Char(' '), 1);
        // A copy kept beside another of that name is "<name> 2.t".
        const QString stem
            = name.mid(2 * prefixCount(name)).chopped(2).remove(QRegularExpression(QStringLiteral(" \\d+$")));
        // Stays "?" when no file matches, which faults reports by the " ?" at the end of the key.
        QString owner = QStringLiteral("?");
        QString deleted;
        for (const auto& file : files) {
            // A file alive at that line and one already deleted can share a stem, so they are
            // noted separately and the living one wins.
            if (at >= file->bornAt && file->stemAt(at) == stem)
                (at < file->diedAt ? owner : deleted) = file->id;
        }
        // A copy outlives its file: a rule goes on with it after the
        // user deleted the file in the folder.
        if (owner == QLatin1String("?") && !deleted.isEmpty())
            owner = deleted;
        ++counts[tag + QLatin1Char(' ') + owner];
    }
    return counts;
}

// The file's text after those of its actions that ran, in their order,
// up to (not including) `stop`.
QByteArray CutRuleScenario::textOf(const FileModel& file, const QHash<QString, int>& scripts, const Step* stop) const
{
    // The id is the first line and stays the first word even after a rewrite, which is what lets
    // findBelow recognise the file.
    QByteArrayList text{file.id.toUtf8()};
    for (const RuleModel& rule : rules) {
        for (const Step& step : rule.steps) {
            // Compared by address, so stop must point into rules itself. A pointer to a copy of
            // the step would not match, and the text would run through to the last rule.
            if (&step == stop)
                return text.join('\n') + '\n';
            if (scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id)) == 0)
                continue;
            // A rewrite marks the lines present at that point and not those added later. For id f1
            // with append a, rewrite, append b, the text is "f1 x", "a x", "b".
            if (step.kind == Kind::append)
                text.append(step.tag.toUtf8());
            else if (step.kind == Kind::rewrite)
                for (QByteArray& line : text)
                    line += " x";
        }
    }
    return text.join('\n') + '\n';
}

// Keeps a text of several lines on one line of the fault message.
QString CutRuleScenario::shown(const QByteArray& text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// What the scenario left that the model does not allow, a line each.
QStringList CutRuleScenario::faults() const
{
    QStringList wrong;
    // Notes the fault and carries on, so one call reports them all. The message is built even when
    // the check holds, so its arguments must cope with empty lists.
    const auto expect = [&wrong](bool holds, const QString& fault) {
        if (!holds)
            wrong << fault;
    };
    const auto [scripts, counted, copied] = traces();
    const QHash<QString, int> firedAt = tally(fired);
    const Found found = findBelow(inbox);
    for (auto it = counted.begin(); it != counted.end(); ++it)
        expect(!it.key().endsWith(QLatin1String(" ?")),
               QStringLiteral("counted on a file no one made: ") + it.key());
    for (const auto& owned : {found.mains, found.backups, copied.mains})
        for (auto it = owned.begin(); it != owned.end(); ++it)
            expect(std::any_of(files.begin(), files.end(), [&](const auto& file) { return file->id == it.key(); }),
                   QStringLiteral("a file no one made: ") + it.value().join(QLatin1Char(' ')));

    for (const auto& held : files) {
        const FileModel& file = *held;
        const QStringList at = found.mains.value(file.id);
        const QString path = at.value(0);
        const QString name = path.section(QLatin1Char('/'), -1);
        // The kept file may bear a backup name, which findBelow lists under backups. So an empty
        // list of places is accepted here, and the text is read straight from the kept path.
        if (!file.keptAs.isEmpty()) {
            const QByteArray text = bytesOf(inbox + QLatin1Char('/') + file.keptAs);
            expect(at.isEmpty() || at == QStringList{file.keptAs},
                   QStringLiteral("%1 was kept as %2, and is at %3")
                       .arg(file.id, file.keptAs, at.join(QLatin1Char(' '))));
            expect(text == textOf(file, scripts),
                   QStringLiteral("%1 kept as %2 holds \"%3\", not \"%4\"")
                       .arg(file.id, file.keptAs, shown(text), shown(textOf(file, scripts))));
        } else if (!file.alive) {
            expect(at.isEmpty(),
                   QStringLiteral("%1 was deleted, and is at %2").arg(file.id, at.join(QLatin1Char(' '))));
        } else if (at.size() != 1) {
            // Without one definite path the checks on rules and steps below would only add
            // misleading faults, so this file is done here.
            wrong << QStringLiteral("%1 is lost or doubled: [%2]").arg(file.id, at.join(QLatin1Char(' ')));
            continue;
        } else {
            const QByteArray text = bytesOf(inbox + QLatin1Char('/') + path);
            expect(text == textOf(file, scripts),
                   QStringLiteral("%1 at %2 holds \"%3\", not \"%4\"")
                       .arg(file.id, path, shown(text), shown(textOf(file, scripts))));
            expect(name.mid(2 * prefixCount(name)) == file.stem + QStringLiteral(".t"),
                   QStringLiteral("%1 is named %2").arg(file.id, name));
        }
        for (const RuleModel& rule : rules) {
            const bool ruleInherited = file.inherited.contains(rule.name);
            const QString again = QStringLiteral(" ran on a file that took the record of one it was done on");
            for (const Step& step : rule.steps) {
                // Three cases follow: an inherited step must not run again, a required one must
                // have run, and one that is neither, such as a step under way or in a dropped
                // rule, may have run or not.
                const bool inherited = ruleInherited || file.stepsDoneBefore.contains(step.tag);
                const bool required
                    = file.alive && !rule.dropped() && !inherited && !file.stepsUnderWay.contains(step.tag);
                const QString what = QStringLiteral("%1: %2 of %3").arg(file.id, describe(step), rule.name);
                const int done = scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id));
                switch (step.kind) {
                case Kind::append:
                case Kind::rewrite:
                case Kind::kill:
                case Kind::fail: {
                    const int begun = scripts.value(QStringLiteral("B %1 %2").arg(step.tag, file.id));
                    const int killedBefore = firedAt.value(QStringLiteral("before %1 %2").arg(step.tag, file.id));
                    expect(done <= 1, what + QStringLiteral(" ran %1 times").arg(done));
                    // A kill before the file is touched leaves a beginning without an end. Killed
                    // once that way and then run again, a step has begun 2 times, ended 1 time and
                    // was killed 1 time, and 2 = 1 + 1. A kill after the end adds nothing to the
                    // sum.
                    expect(
                        begun == done + killedBefore,
                        what
                            + QStringLiteral(
                                  " began %1 times, ended %2 times, was killed before touching the file %3 times")
                                  .arg(begun)
                                  .arg(done)
                                  .arg(killedBefore));
                    // A rename by the user after a kill excuses a missing run, but not a second
                    // one.
                    expect(!required || done > 0 || file.renamedAfterAKill, what + QStringLiteral(" never ran"));
                    expect(!inherited || begun == 0, what + again);
                    break;
                }
                case Kind::count: {
                    const int runs = counted.value(step.tag + QLatin1Char(' ') + file.id);
                    expect(runs <= 1, what + QStringLiteral(" ran %1 times").arg(runs));
                    expect(!required || runs > 0 || file.renamedAfterAKill, what + QStringLiteral(" never ran"));
                    expect(!inherited || runs == 0, what + again);
                    break;
                }
                case Kind::copy: {
                    const QStringList made = copied.mains.value(file.id);
                    expect(made.size() <= 1,
                           what + QStringLiteral(" made %1").arg(made.join(QStringLiteral(", "))));
                    expect(!required || !made.isEmpty(), what + QStringLiteral(" made no copy"));
                    expect(!inherited || made.isEmpty(), what + again);
                    const QByteArray text
                        = made.isEmpty() ? QByteArray() : bytesOf(copies + QLatin1Char('/') + made.first());
                    // The copy must hold the text as of its place in the order. With append a,
                    // copy, append b, it holds the id and a, but not b. Passing the address works
                    // because step is a reference into rules.
                    expect(made.isEmpty() || text == textOf(file, scripts, &step),
                           what
                               + QStringLiteral(" copied \"%1\", not \"%2\"")
                                     .arg(shown(text), shown(textOf(file, scripts, &step))));
                    break;
                }
                case Kind::rename:
                    // The limit is one new prefix per file over all rules together, so a scenario
                    // can give a file at most one rename that takes effect.
                    expect(!file.alive || prefixCount(name) <= file.prefixes + 1,
                           what + QStringLiteral(" renamed it twice: ") + name);
                    expect(!required || prefixCount(name) == file.prefixes + 1,
                           what + QStringLiteral(" left ") + name);
                    expect(!inherited || !file.alive || prefixCount(name) == file.prefixes, what + again);
                    break;
                case Kind::moveIn:
                case Kind::moveOut:
                case Kind::moveAway:
                    // Judged by the folder the file stands in at the end. Two required moves of
                    // one file to different folders could therefore not both pass.
                    expect(!required
                               || path.section(QLatin1Char('/'), 0, -2)
                                      == (step.kind == Kind::moveIn    ? QLatin1String("In")
                                          : step.kind == Kind::moveOut ? QLatin1String("Sorted")
                                                                       : QLatin1String("Outbox")),
                           what + QStringLiteral(" left it at ") + path);
                    break;
                case Kind::carryOn:
                    break;
                }
                if (step.kind != Kind::rewrite)
                    continue;
                // The backup holds the text from before the rewrite. A file the
                // user renamed may have lost it to the rewrite of another file
                // given its old name, which keeps its own backup there.
                QStringList backups = found.backups.value(file.id);
                // A file kept under a backup name was already checked above and is not the backup
                // of this rewrite.
                backups.removeAll(file.keptAs);
                const bool keeps = !file.alive || file.stems.size() > 1;
                // One backup is expected if the rewrite ran and none if it did not. Where the file
                // is gone or was renamed, a missing backup is accepted, but one too many is still
                // a fault.
                expect(backups.size() <= std::min(done, 1) && (keeps || backups.size() == std::min(done, 1)),
                       what
                           + QStringLiteral(" ran %1 times and left the backups [%2]")
                                 .arg(done)
                                 .arg(backups.join(QLatin1Char(' '))));
                for (const QString& backup : backups) {
                    const QByteArray text = bytesOf(inbox + QLatin1Char('/') + backup);
                    // For id f1 with append a and then the rewrite, the backup holds "f1", "a",
                    // while the file itself holds "f1 x", "a x".
                    expect(text == textOf(file, scripts, &step),
                           what
                               + QStringLiteral(": the backup %1 holds \"%2\", not the text from before it, \"%3\"")
                                     .arg(backup, shown(text), shown(textOf(file, scripts, &step))));
                }
            }
        }
        // The other folder's rule, once on each file that stands there; twice
        // where the inbox's rule may rewrite it there (beside a backup) and
        // rename it between two runs of the other folder's worker: that is
        // a new file to it, as a file saved over and renamed before the next
        // run.
        const int most = rewrittenAndRenamedInOutbox() ? 2 : 1;
        for (const Step& step : outboxRule.steps) {
            const int runs = counted.value(step.tag + QLatin1Char(' ') + file.id);
            const bool there = file.alive && path.startsWith(QLatin1String("Outbox/"));
            // A living file in Outbox needs at least one run, unless the other worker was killed
            // at its count. A living file elsewhere must have none, and a deleted one may have had
            // up to the limit before it went.
            expect(there ? (runs >= 1 && runs <= most) || (runs == 0 && outboxKilledAtCount)
                         : runs <= (file.alive ? 0 : most),
                   QStringLiteral("%1: %2 of %3 ran %4 times").arg(file.id, describe(step), outboxRule.name).arg(runs));
        }
    }
    // If the worker logged a missing answer, the results above say little about the rules, so that
    // is reported as a fault of its own.
    const QStringList unanswered = workerLog().filter(QStringLiteral("did not answer"));
    expect(unanswered.isEmpty(), QStringLiteral("the runs were not judged: ") + unanswered.value(0));
    // A dropped rule is named with the reason, or with where its file
    // went when a later rule took it out of the walk first.
    QStringList dropped;
    for (const QString& line : workerLog()) {
        // The log names cut rules that are resumed as well as dropped ones. Those it is "going on
        // with" are left out, so that they cannot satisfy an expected line.
        if (line.contains(QLatin1String("was cut by a kill")) && !line.contains(QLatin1String("going on with")))
            dropped << line;
    }
    // An expected line need only be part of a logged one, in any case of letters. Dropped rules
    // that no expected line names are not reported.
    for (const QString& line : expectedLogLines)
        expect(!dropped.filter(line, Qt::CaseInsensitive).isEmpty(),
               QStringLiteral("the log does not say \"%1\"; of dropped rules it says:\n  %2")
                   .arg(line, dropped.join(QStringLiteral("\n  "))));
    // An empty list means that the scenario passed.
    return wrong;
}

} // namespace ferlotest
