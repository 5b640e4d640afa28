// The plain model of the randomized kill test: its rules, the files the
// user made, and what the files and logs a scenario left may hold.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ferlotest {

// moveAway moves into "Outbox", a folder watched apart, whose own rule
// counts each file once. fail is a script that fails until the user fixes
// it (raises the scenario's flag), leaving no trace on the file.
enum class Kind { rename, rewrite, copy, moveIn, moveOut, append, count, kill, carryOn, moveAway, fail };
// Where a script kills the program when the run is armed.
enum class Hook { none, before, after };

struct Step {
    Kind kind;
    // Names the step in the logs, unique in its scenario.
    QString tag;
    Hook hook = Hook::none;
};

struct RuleModel {
    QString name;
    QList<Step> steps;
    bool switchedOff = false;
    bool edited = false;
    bool dropped() const { return switchedOff || edited; }
};

// A file as the user made it; where it stands now is found by its first
// word, which every action keeps.
struct FileModel {
    QString id;
    // The name without its "x-" prefixes and extension, and every one it
    // had, from the line of the counting actions' log it had it at.
    QString stem;
    QList<std::pair<qsizetype, QString>> stems;
    int prefixes = 0;
    bool alive = true;
    // Renamed by the user right after a run a kill ended: the action the
    // kill came in cannot be told from one that renamed it, and counts as
    // done whether it ran or not.
    bool renamedAfterAKill = false;
    // The rules done on the file this one replaced at its name, whose record
    // it took: none of their actions run on it.
    QSet<QString> inherited;
    // Of a rule cut on the file this one replaced (taken for that one saved
    // over): the steps done on the old one, which do not run on this one,
    // and the one then under way, which may run on it or not.
    QSet<QString> stepsDoneBefore;
    QSet<QString> stepsUnderWay;
    // Taken for a file it replaced, and not yet seen by a run that wrote
    // its database (one not killed): renamed now, it would be a new file
    // to the program, as a file saved over and renamed before the next run.
    bool unseen = false;
    // Renamed by the user, and not yet seen at its new name by a run that
    // wrote its database: replaced there now, the program never knew the
    // name as this file's, and the new file at it is new to it.
    bool renamedUnseen = false;
    // Where the user kept it under a backup name beside the name it had (as
    // `mv --backup` does), another file put at that name: the rules do not
    // match that name, and it holds what it held then.
    QString keptAs;
    // The name the user made it with, at the folder's top.
    QString bornAs;
    // The stem the file had when the counting actions' log had `at` lines.
    QString stemAt(qsizetype at) const
    {
        QString held;
        for (const auto& [since, stem] : stems) {
            if (since <= at)
                held = stem;
        }
        return held;
    }
    // Its life in lines of the counting actions' log.
    qsizetype bornAt = 0;
    qsizetype diedAt = std::numeric_limits<qsizetype>::max();
};

// Files found below a folder, by the first word of their text.
struct Found {
    QHash<QString, QStringList> mains; // id -> relative paths
    QHash<QString, QStringList> backups; // id -> relative paths
};

inline int prefixCount(const QString& name)
{
    int count = 0;
    while (name.mid(2 * count, 2) == QLatin1String("x-"))
        ++count;
    return count;
}

inline QString firstWord(const QByteArray& text)
{
    return QString::fromUtf8(text.left(text.indexOf('\n'))).section(QLatin1Char(' '), 0, 0);
}

// How far a rule's actions went on a file, as their traces show now.
enum class RuleState {
    untouched,
    // Some of its actions ran, not all: a kill or a failure cut it.
    partial,
    // Some ran, the copy among them: what follows a copy acts on the copy,
    // outside the walk.
    partialPastACopy,
    complete,
};

// What the logs and the copies show of the actions run so far.
struct Traces {
    QHash<QString, int> scripts; // "B|D|F <tag> <id>" -> runs (F: a failed try)
    QHash<QString, int> counted; // "<tag> <id>" -> runs
    Found copied;
};

// What a new file at the name of a file the user replaced takes over from
// it, taken for it saved over: the rules done on it, and of a rule cut on
// it the steps done and the one then under way.
struct TakenOver {
    QSet<QString> done, stepsDone, underWay;
};

// One scenario: its rules and files, where they live, and the judgement.
class CutRuleScenario {
public:
    static QString describe(const Step& step);
    static QStringList lines(const QString& path);
    static Found findBelow(const QString& folderPath);
    // "<word> <tag> <id>" lines of `path` counted by "<word> <tag> <id>".
    static QHash<QString, int> tally(const QString& path);
    static QString shown(const QByteArray& text);

    // What the program logged in this scenario.
    QStringList workerLog() const;
    // The runs of each counting action on each file: its lines name the
    // file as it was then, which only one file that lived at that time
    // could be.
    QHash<QString, int> countedRuns() const;
    // The file's text after those of its actions that ran, in their order,
    // up to (not including) `stop`.
    QByteArray textOf(const FileModel& file, const QHash<QString, int>& scripts, const Step* stop = nullptr) const;
    Traces traces() const;
    // How far `rule` went on `file`, which stands at `path` below the inbox,
    // as `now` shows.
    static RuleState stateOn(const FileModel& file, const RuleModel& rule, const QString& path, const Traces& now);
    // Whether `step` ran on `file`, which stands at `name` at the folder's top.
    static bool stepDoneOn(const FileModel& file, const Step& step, const QString& name, const Traces& now);
    // What a new file at the name of `file`, which stands at `name` at the
    // folder's top, takes over from it; none after a copy (the rule goes on
    // with the copy). After a failure nothing is under way.
    std::optional<TakenOver> takeOver(const FileModel& file, const QString& name, const Traces& now) const;
    // Whether a rewrite (sed -i.bak, whose backup takes "<name>.bak") may
    // still run on a file that took over `taken`.
    bool rewriteMayRun(const TakenOver& taken) const;
    // Whether a rule may rewrite its file in "Outbox" and then rename it.
    bool rewrittenAndRenamedInOutbox() const;
    // Whether the last try of the failing step `step` on `file` failed: the
    // rule stopped there, with nothing under way.
    bool failedLast(const Step& step, const FileModel& file) const;
    // What the scenario left that the model does not allow, a line each.
    QStringList faults() const;

    QList<RuleModel> rules;
    // The rule of "Outbox", the folder inside the inbox that its own worker
    // watches: one counting step.
    RuleModel outboxRule;
    // Whether a run of the outbox's worker was killed at its counting
    // action: when the inbox's rule then changed the file there (an append
    // after the move), the count under way is judged done on the changed
    // file, and may never have run.
    bool outboxKilledAtCount = false;
    std::vector<std::unique_ptr<FileModel>> files;
    QStringList expectedLogLines;
    QString inbox, outbox, copies, scriptLog, countLog, fired, arm;
    // The file whose presence fixes the failing steps.
    QString fixed;
    qsizetype logStart = 0;
};

} // namespace ferlotest
