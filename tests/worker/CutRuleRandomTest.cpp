// The test build of the program killed at random over many short scenarios:
// at the boundaries of a rule's actions (a counting action with
// FERLO_TEST_KILL_AT_ACTION, or a script that only kills) and inside
// actions (a script that kills the program before or after it touches its
// file, a copy cut with its partial copy begun, as on a slow disk, with
// FERLO_TEST_COPY_ARM), and in the pause after a pass that wrote the
// database (SIGKILL, or SIGTERM as "Stop Ferlo" sends); a rule may move its
// file into a second watched folder, whose own worker (killed at times)
// counts each file once while the first one's rule goes on there. A step
// may fail until the user fixes it, between runs: the rule keeps what its
// steps before did and goes on from that step, wherever they left the file
// (also in a subfolder no rule enters, in the other folder, on a copy). The
// user renames, swaps or rotates the names of files, holds open, deletes and
// saves files, saves a file over itself as an editor does, replaces a file
// with a new one at its name (also one a kill or a failure cut a rule on:
// taken for that one saved over, the rule goes on), keeps a file under a
// backup name beside it (mv --backup, cp --backup, "<name>.orig") with a
// new file at its name (taken for the old one saved over alike; the backup
// stays as it was), files away a file a rule moved or
// renamed and downloads its first name again, and switches a cut rule off
// or edits it. Each scenario ends with plain runs and is then
// judged against a plain model: each action ran once on each file (one
// killed before it touched the file may have begun twice), no original text
// is lost, nothing is copied or renamed twice, a new file gets its rule's
// actions (but those done on a file it replaced, which it is taken for), and
// a rule dropped after a kill is named in the log.
//
// FERLO_CUT_RULE_SEED=<n> replays the scenarios of a failure;
// FERLO_CUT_RULE_SCENARIO=<m> stops after scenario m and prints all the
// program logged in it.

#include "tests/worker/CutRuleScenario.h"
#include "tests/worker/WorkerProgramFixture.h"

#include "model/actions/ContinueAction.h"
#include "model/actions/CopyAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/files/Common.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDirIterator>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

class CutRuleRandomTest : public WorkerProgramTest, protected CutRuleScenario {
protected:
    void SetUp() override
    {
        WorkerProgramTest::SetUp();
        ferloRegisterActionClasses();
    }

    // --- The scenario -----------------------------------------------------

    void beginScenario(int number)
    {
        rules.clear();
        files.clear();
        story.clear();
        expectedLogLines.clear();
        deletedNames.clear();
        outboxKilledAtCount = false;
        failing = false;
        nextId = nextStem = 0;
        const QString root = work + QStringLiteral("/s%1").arg(number);
        inbox = root + QStringLiteral("/Inbox");
        outbox = inbox + QStringLiteral("/Outbox");
        copies = root + QStringLiteral("/Copies");
        for (const QString& path : {inbox + QStringLiteral("/In"), inbox + QStringLiteral("/Sorted"), outbox, copies})
            ASSERT_TRUE(QDir().mkpath(path));
        const QString logs = base + QStringLiteral("/s%1-").arg(number);
        scriptLog = logs + QStringLiteral("scripts");
        countLog = logs + QStringLiteral("counts");
        fired = logs + QStringLiteral("fired");
        arm = logs + QStringLiteral("arm");
        fixed = logs + QStringLiteral("fixed");
        ASSERT_NO_FATAL_FAILURE(watchBoth());
        logStart = readAll(ComVantorel_FerloCommon::ferloLogFilePath()).size();
    }

    // The inbox, and "Outbox" inside it, each watched by a worker of its
    // own: the inbox's walk does not enter "Outbox", whose rule counts each
    // file once.
    void watchBoth()
    {
        inboxFolder = watch(inbox);
        platform::Error error;
        outboxFolder = ComVantorel_FerloFolder::sourceFolderWithPath(outbox, &error);
        ASSERT_TRUE(outboxFolder) << error.toString().toStdString();
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(Array{Value(inboxFolder), Value(outboxFolder)}));
    }

    void saveOutboxRule(int number)
    {
        outboxRule = RuleModel{QStringLiteral("O%1").arg(number), {Step{Kind::count, newTag("o")}}};
        folder = outboxFolder;
        saveRules({extensionRule(QStringLiteral("t"), Array{actionFor(outboxRule.steps.first())})});
        folder = inboxFolder;
        story << QStringLiteral("outbox rule %1: %2").arg(outboxRule.name, describe(outboxRule.steps.first()));
    }

    QString newTag(const char* prefix) { return QLatin1String(prefix) + QString::number(++tagCount); }

    // One rule, or two where the first ends with Continue. Each kind that
    // leaves a trace of its own (rename, rewrite, copy, move) comes once in
    // a chain, so that its traces tell how often it ran. A copy is its
    // rule's last change: what follows a copy acts on the copy. Moves come
    // in the last rule only: the next rule does not follow a file moved to
    // another folder within one evaluation.
    void drawRules(int number)
    {
        const bool chained = random.bounded(10) < 4;
        // One step of one rule in half the scenarios fails until the user
        // fixes it, anywhere in its rule (also after a copy or a move).
        const int failingRule = random.bounded(2) == 0 ? int(random.bounded(chained ? 2 : 1)) : -1;
        failing = failingRule >= 0;
        QList<Kind> once{Kind::rename, Kind::rewrite, Kind::copy};
        for (int r = 0; r < (chained ? 2 : 1); ++r) {
            RuleModel rule{QStringLiteral("S%1%2").arg(number).arg(QLatin1Char(char('a' + r))), {}};
            const bool carriesOn = chained && r == 0;
            const bool last = !carriesOn;
            const int changes = 2 + int(random.bounded(3)) - (carriesOn ? 1 : 0);
            QList<Step> drawn;
            bool copyLast = false;
            bool moved = false;
            for (int i = 0; i < changes; ++i) {
                QList<Kind> choices{Kind::append};
                choices += once;
                if (last && !moved)
                    choices << Kind::moveIn << Kind::moveOut << Kind::moveAway;
                const Kind kind = choices.at(int(random.bounded(quint32(choices.size()))));
                once.removeAll(kind);
                moved = moved || kind == Kind::moveIn || kind == Kind::moveOut || kind == Kind::moveAway;
                if (kind == Kind::copy)
                    copyLast = true;
                else
                    drawn.append(Step{kind, newTag(kind == Kind::append    ? "a"
                                                   : kind == Kind::rewrite ? "w"
                                                   : kind == Kind::rename  ? "r"
                                                                           : "m")});
            }
            std::shuffle(drawn.begin(), drawn.end(), random);
            if (copyLast)
                drawn.append(Step{Kind::copy, newTag("p")});
            // A kill before the rule's first action is one between two files;
            // those come at the counting actions.
            for (int i = int(random.bounded(3)); i > 0; --i) {
                const bool counting = random.bounded(2) == 0;
                drawn.insert(counting ? int(random.bounded(quint32(drawn.size() + 1)))
                                      : 1 + int(random.bounded(quint32(drawn.size()))),
                             Step{counting ? Kind::count : Kind::kill, newTag(counting ? "c" : "k"),
                                  counting ? Hook::none : Hook::before});
            }
            if (r == failingRule)
                drawn.insert(int(random.bounded(quint32(drawn.size() + 1))), Step{Kind::fail, newTag("f")});
            for (qsizetype index = 0; index < drawn.size(); ++index) {
                Step& step = drawn[index];
                // A kill after a script that leaves its file alone (a failing
                // step, fixed) may run it again: the file is untouched.
                if (step.kind == Kind::append || step.kind == Kind::rewrite || step.kind == Kind::fail) {
                    const quint32 draw = random.bounded(4);
                    step.hook = draw == 0 && index > 0                    ? Hook::before
                                : draw == 1 && step.kind != Kind::fail ? Hook::after
                                                                          : Hook::none;
                }
            }
            if (carriesOn)
                drawn.append(Step{Kind::carryOn, QStringLiteral("n")});
            rule.steps = drawn;
            rules.append(rule);
        }
        for (const RuleModel& rule : std::as_const(rules)) {
            QStringList steps;
            for (const Step& step : rule.steps)
                steps << describe(step);
            story << QStringLiteral("rule %1: %2").arg(rule.name, steps.join(QStringLiteral(", ")));
        }
        saveModelRules();
    }

    // A script that notes its beginning and its end with the file's id
    // ("B <tag> <id>", "D <tag> <id>"); armed, its hook kills the program
    // and notes that in `fired`. A failing step's script fails before it
    // begins while the scenario is not fixed, noting "F <tag> <id>".
    QString scriptBody(const Step& step) const
    {
        QString body = QStringLiteral("id=$(head -n1 \"$1\" | cut -d' ' -f1)\n");
        if (step.kind == Kind::fail)
            body += QStringLiteral("[ -e '%1' ] || { echo \"F %2 $id\" >> '%3'; exit 1; }\n")
                        .arg(fixed, step.tag, scriptLog);
        body += QStringLiteral("echo \"B %1 $id\" >> '%2'\n").arg(step.tag, scriptLog);
        const auto hook = [&](const char* where, const char* then) {
            return QStringLiteral("if rm '%1' 2>/dev/null; then echo \"%2 %3 $id\" >> '%4'; kill -9 $PPID; %5fi\n")
                .arg(arm, QLatin1String(where), step.tag, fired, QLatin1String(then));
        };
        if (step.hook == Hook::before)
            body += hook("before", "exit 0; ");
        if (step.kind == Kind::append)
            body += QStringLiteral("echo %1 >> \"$1\"\n").arg(step.tag);
        else if (step.kind == Kind::rewrite)
            body += QStringLiteral("sed -i.bak 's/$/ x/' \"$1\"\n");
        body += QStringLiteral("echo \"D %1 $id\" >> '%2'\n").arg(step.tag, scriptLog);
        if (step.hook == Hook::after)
            body += hook("after", "");
        return body;
    }

    Value actionFor(const Step& step) const
    {
        const auto toFolder = [](std::shared_ptr<ComVantorel_FerloAction> action, const QString& path) {
            action->setParameter(Value(ComVantorel_FerloFolder::folderWithPath(path)));
            return Value(action);
        };
        switch (step.kind) {
        case Kind::rename: {
            auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
            rename->setParameter(
                Array{QStringLiteral("x-"),
                      Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("name"))),
                      Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
            return Value(rename);
        }
        case Kind::copy:
            return toFolder(std::make_shared<ComVantorel_FerloCopyAction>(), copies);
        case Kind::moveIn:
            return toFolder(std::make_shared<ComVantorel_FerloMoveAction>(), inbox + QStringLiteral("/In"));
        case Kind::moveOut:
            return toFolder(std::make_shared<ComVantorel_FerloMoveAction>(), inbox + QStringLiteral("/Sorted"));
        case Kind::moveAway:
            return toFolder(std::make_shared<ComVantorel_FerloMoveAction>(), outbox);
        case Kind::count:
            return Value(CountingAction::make(step.tag, countLog));
        case Kind::carryOn:
            return Value(std::make_shared<ComVantorel_FerloContinueAction>());
        case Kind::rewrite:
        case Kind::append:
        case Kind::kill:
        case Kind::fail:
            break;
        }
        return Value(shellScriptAction(scriptBody(step)));
    }

    // The rules as the model stands: first one that makes the walk enter
    // "In" (never "Sorted"), then the scenario's.
    void saveModelRules()
    {
        auto folders = ComVantorel_FerloRule::initWithName(QStringLiteral("Folders"));
        folders->setCriteria(Array{Value(ruletest::leaf("name", ruletest::equalTo(), Value(QStringLiteral("In"))))});
        folders->setActions(Array{Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
        QList<ComVantorel_FerloRulePtr> saved{folders};
        for (const RuleModel& model : std::as_const(rules)) {
            Array actions;
            for (const Step& step : model.steps)
                actions.append(actionFor(step));
            // An edit that makes the rule match nothing keeps its name.
            auto rule = extensionRule(model.edited ? QStringLiteral("none") : QStringLiteral("t"), actions);
            rule->setName(model.name);
            rule->setActive(!model.switchedOff);
            saved.append(rule);
        }
        saveRules(saved);
    }

    // A file of the user's at `name`, made there unless `made` says the
    // caller puts it there.
    FileModel& addFile(const QString& name, bool made = false)
    {
        FileModel file;
        file.id = QStringLiteral("id%1").arg(++nextId);
        file.prefixes = prefixCount(name);
        file.stem = name.mid(2 * file.prefixes).chopped(2);
        file.bornAt = lines(countLog).size();
        file.stems = {{file.bornAt, file.stem}};
        file.bornAs = name;
        if (!made)
            makeFile(inbox + QLatin1Char('/') + name, file.id.toUtf8() + '\n');
        files.push_back(std::make_unique<FileModel>(file));
        return *files.back();
    }

    // --- The runs ---------------------------------------------------------

    // One run of the scenario: plain, killed at a counting action, or armed
    // so that the first hook it meets kills it.
    void runRound(int round, bool plain)
    {
        const quint32 draw = plain ? 0 : 1 + random.bounded(9);
        QProcessEnvironment extra;
        QString mode = QStringLiteral("plain");
        if (draw == 9) {
            runStoppedInThePause(round);
            return;
        }
        if (draw >= 1 && draw <= 3 && anyStep(Kind::count)) {
            const int at = 1 + int(random.bounded(4));
            extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QString::number(at));
            mode = QStringLiteral("killed at counting action %1").arg(at);
        } else if (draw >= 2) {
            // The first script hook or copy the run meets kills it.
            ASSERT_TRUE(writeFile(arm, ""));
            extra.insert(QStringLiteral("FERLO_TEST_COPY_ARM"), arm);
            extra.insert(QStringLiteral("FERLO_TEST_COPY_FIRED"), fired);
            mode = QStringLiteral("armed");
        }
        const qsizetype firedBefore = lines(fired).size();
        const Ending ending = runProgram(testWorker, {folder->identifier()}, extra);
        QFile::remove(arm);
        for (auto& holder : holders) {
            holder->kill();
            holder->waitForFinished();
        }
        holders.clear();
        const QStringList firedNow = lines(fired).mid(firedBefore);
        const bool killed = ending.status == QProcess::CrashExit;
        story << QStringLiteral("round %1: %2, %3%4")
                     .arg(round)
                     .arg(mode, killed ? QStringLiteral("killed") : QStringLiteral("exit %1").arg(ending.code),
                          firedNow.isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + firedNow.join(QStringLiteral(", ")) + QLatin1Char(')'));
        EXPECT_TRUE(killed ? !firedNow.isEmpty() || !extra.isEmpty() : ending.code == 0)
            << "the run failed, or something other than a kill of the test's ended it:\n"
            << story.join(QLatin1Char('\n')).toStdString();
        lastFired = killed && firedNow.size() == 1 ? firedNow.first() : QString();
        lastRunKilled = killed;
        if (!killed)
            seeAll();
    }

    // A run of the outbox's own worker, after each of the inbox's: plain, or
    // killed at its counting action.
    void runOutbox(bool plain)
    {
        QProcessEnvironment extra;
        const bool killAtCount = !plain && random.bounded(3) == 0;
        if (killAtCount)
            extra.insert(QStringLiteral("FERLO_TEST_KILL_AT_ACTION"), QStringLiteral("1"));
        const Ending ending = runProgram(testWorker, {outboxFolder->identifier()}, extra);
        const bool killed = ending.status == QProcess::CrashExit;
        if (killed)
            story << QStringLiteral("outbox run killed at its counting action");
        outboxKilledAtCount = outboxKilledAtCount || killed;
        EXPECT_TRUE(killed ? killAtCount : ending.code == 0)
            << "the outbox's run failed:\n" << story.join(QLatin1Char('\n')).toStdString();
    }

    // A run stopped (SIGKILL or SIGTERM) in the pause after a pass: between
    // rules, nothing under way.
    void runStoppedInThePause(int round)
    {
        const bool term = random.bounded(2) == 0;
        const bool stopped = WorkerProgramTest::runStoppedInThePause(testWorker, term ? SIGTERM : SIGKILL);
        story << QStringLiteral("round %1: %2").arg(round).arg(
            stopped ? QStringLiteral("%1 in the pause after a pass").arg(term ? QStringLiteral("SIGTERM")
                                                                             : QStringLiteral("SIGKILL"))
                    : QStringLiteral("ended before any pause"));
        lastFired.clear();
        lastRunKilled = false;
        seeAll();
    }

    // The user fixes what made the failing step fail, once, between runs.
    void fixFailingStep()
    {
        if (!failing || QFileInfo::exists(fixed))
            return;
        ASSERT_TRUE(writeFile(fixed, ""));
        story << QStringLiteral("user fixes the failing step");
    }

    // A run that wrote its database saw every file.
    void seeAll()
    {
        for (const auto& file : files) {
            file->unseen = false;
            file->renamedUnseen = false;
        }
    }

    bool anyStep(Kind kind) const
    {
        for (const RuleModel& rule : rules)
            for (const Step& step : rule.steps)
                if (step.kind == kind && !rule.dropped())
                    return true;
        return false;
    }

    // Between runs the user may rename a file, hold one open for the next
    // run, delete one, save a new file at a deleted file's name, or, right
    // after a hook cut a rule at the start of one of its actions, switch
    // that rule off or edit it.
    void userMove()
    {
        const Found found = findBelow(inbox);
        if (random.bounded(3) == 0 && dropCutRule(found))
            return;
        QList<FileModel*> walked;
        QList<FileModel*> alive;
        // Those the user may rename: not a new file still unseen at the name
        // of one it replaced.
        QList<FileModel*> renamable;
        for (const auto& file : files) {
            const QString at = found.mains.value(file->id).value(0);
            if (!file->alive || at.isEmpty())
                continue;
            alive.append(file.get());
            // The walk does not look into "Sorted" or "Outbox": what the user
            // does there is not the rules' to follow.
            if (!at.startsWith(QLatin1String("Sorted/")) && !at.startsWith(QLatin1String("Outbox/")))
                walked.append(file.get());
            if (walked.endsWith(file.get()) && !file->unseen)
                renamable.append(file.get());
        }
        const auto pick = [this](const QList<FileModel*>& among) -> FileModel& {
            return *among.at(int(random.bounded(quint32(among.size()))));
        };
        // A file a killed script was on is not renamed: its rewrite renamed
        // before the next run is not told from a new file of the user's.
        QList<FileModel*> renamableNow;
        for (FileModel* file : std::as_const(renamable)) {
            if (!cutInAScriptOn(*file))
                renamableNow.append(file);
        }
        const quint32 draw = random.bounded(9);
        if (draw == 0 && !renamableNow.isEmpty()) {
            FileModel& file = pick(renamableNow);
            const QString from = found.mains.value(file.id).first();
            const QString folderPart
                = from.contains(QLatin1Char('/')) ? from.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') : QString();
            const QString name = from.section(QLatin1Char('/'), -1);
            const QString to = folderPart + QStringLiteral("x-").repeated(prefixCount(name)) + newStem(file)
                               + QStringLiteral(".t");
            ASSERT_TRUE(QFile::rename(inbox + QLatin1Char('/') + from, inbox + QLatin1Char('/') + to));
            story << QStringLiteral("user renames %1 to %2").arg(from, to);
        } else if (draw == 5) {
            // Right after a kill in any action too (above).
            ASSERT_NO_FATAL_FAILURE(permuteNames(found, renamableNow));
        } else if (draw == 6 && !walked.isEmpty()) {
            // Saved over itself as an editor saves: the same text, a new file,
            // the same file to every rule (a rule cut on it goes on). Right
            // after a kill, the action under way counts as done, as after a
            // rename.
            FileModel& file = pick(walked);
            file.renamedAfterAKill = file.renamedAfterAKill || lastRunKilled;
            const QString path = inbox + QLatin1Char('/') + found.mains.value(file.id).first();
            ASSERT_TRUE(writeFile(path + QStringLiteral(".swp"), readAll(path)));
            ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".swp")).constData(),
                               QFile::encodeName(path).constData()),
                      0);
            story << QStringLiteral("user saves %1 over itself").arg(QDir(inbox).relativeFilePath(path));
        } else if (draw >= 7 && !walked.isEmpty()) {
            // Mostly a file a rule is cut on (by a kill or a failure), where
            // there is one; the old file is gone, or kept under a backup name.
            QList<FileModel*> cut;
            const Traces now = traces();
            for (FileModel* file : std::as_const(walked)) {
                if (anyRuleCutOn(*file, found.mains.value(file->id).first(), now))
                    cut.append(file);
            }
            ASSERT_NO_FATAL_FAILURE(replaceWithANewFile(
                found, pick(!cut.isEmpty() && random.bounded(3) > 0 ? cut : walked), draw == 8));
        } else if (draw == 1 && !walked.isEmpty()) {
            const QString path = found.mains.value(pick(walked).id).first();
            auto holder = std::make_unique<QProcess>();
            holder->start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo held; exec sleep 60"),
                           inbox + QLatin1Char('/') + path});
            ASSERT_TRUE(holder->waitForReadyRead(10000));
            holders.push_back(std::move(holder));
            story << QStringLiteral("user holds %1 open").arg(path);
        } else if (draw == 2 && !alive.isEmpty()) {
            FileModel& file = pick(alive);
            const QString path = found.mains.value(file.id).first();
            ASSERT_TRUE(QFile::remove(inbox + QLatin1Char('/') + path));
            file.alive = false;
            file.diedAt = lines(countLog).size();
            if (!path.contains(QLatin1Char('/')))
                deletedNames.append(path);
            story << QStringLiteral("user deletes %1 (%2)").arg(path, file.id);
        } else if (draw == 3 && random.bounded(2) == 0) {
            ASSERT_NO_FATAL_FAILURE(downloadAgain(found, alive));
        } else if (draw >= 3 && !deletedNames.isEmpty()) {
            const QString name = deletedNames.takeAt(int(random.bounded(quint32(deletedNames.size()))));
            if (QFileInfo::exists(inbox + QLatin1Char('/') + name))
                return;
            const FileModel& file = addFile(name);
            story << QStringLiteral("user saves a new %1 (%2)").arg(name, file.id);
        }
    }

    // Whether the last run's kill came in a script on `file` (a hook or a
    // step that kills).
    bool cutInAScriptOn(const FileModel& file) const
    {
        const QStringList words = lastFired.split(QLatin1Char(' '));
        return lastRunKilled && words.size() == 3 && words.at(0) != QLatin1String("during")
               && words.at(2) == file.id;
    }

    bool anyRuleCutOn(const FileModel& file, const QString& path, const Traces& now) const
    {
        return std::any_of(rules.cbegin(), rules.cend(), [&](const RuleModel& rule) {
            const RuleState state = stateOn(file, rule, path, now);
            return state == RuleState::partial || state == RuleState::partialPastACopy;
        });
    }

    // The user deletes `file` from the folder's top and saves a new file at
    // its name in one step, or, with `keep`, keeps it beside under a backup
    // name (mv --backup, cp --backup, a rename to "<name>.orig") and puts a
    // new file at its name; also right after a kill or a failure cut a rule
    // on it. The new file is taken for the old one saved over (as an editor
    // saves), for every rule: the rules done on the old one are done, and a
    // cut rule goes on from where it stopped (the step then under way may
    // run or not: judged on a changed file, it counts as done; after a
    // failure nothing is under way). The backup, which the rules do not
    // match, is left as it is. Not where the kill came in a script on the
    // file (its rewrite is not told from a file of the user's), nor after a
    // copy (the rule goes on with the copy, outside the walk).
    void replaceWithANewFile(const Found& found, FileModel& file, bool keep)
    {
        const QString name = found.mains.value(file.id).first();
        if (name.contains(QLatin1Char('/')) || cutInAScriptOn(file) || file.renamedUnseen)
            return;
        const std::optional<TakenOver> taken = takeOver(file, name, traces());
        if (!taken)
            return;
        const QString path = inbox + QLatin1Char('/') + name;
        // A backup name taken already would be overwritten; a rewrite's
        // "<name>.bak" may come.
        QStringList ways;
        for (const QString& suffix : {QStringLiteral("~"), QStringLiteral(".bak"), QStringLiteral(".orig")}) {
            if (!QFileInfo::exists(path + suffix) && (suffix != QLatin1String(".bak") || !rewriteMayRun(*taken)))
                ways << suffix;
        }
        if (keep && ways.isEmpty())
            return;
        const QString suffix = keep ? ways.at(int(random.bounded(quint32(ways.size())))) : QString();
        file.alive = false;
        file.diedAt = lines(countLog).size();
        if (!keep)
            ASSERT_TRUE(QFile::remove(path));
        FileModel& replacement = addFile(name, keep);
        QString how = QStringLiteral("replaces");
        if (keep) {
            file.keptAs = name + suffix;
            ASSERT_NO_FATAL_FAILURE(keepBackup(path, suffix, replacement.id.toUtf8() + '\n'));
            how = QStringLiteral("keeps as %1 (%2)").arg(file.keptAs, backupTool(suffix));
        }
        replacement.inherited = taken->done;
        replacement.stepsDoneBefore = taken->stepsDone;
        replacement.stepsUnderWay = taken->underWay;
        replacement.unseen = true;
        story << QStringLiteral("user %1 %2 (%3) with a new file (%4), done by [%5], steps done [%6], under way [%7]")
                     .arg(how, name, file.id, replacement.id,
                          QStringList(taken->done.cbegin(), taken->done.cend()).join(QLatin1Char(' ')),
                          QStringList(taken->stepsDone.cbegin(), taken->stepsDone.cend()).join(QLatin1Char(' ')),
                          QStringList(taken->underWay.cbegin(), taken->underWay.cend()).join(QLatin1Char(' ')));
    }

    static QString backupTool(const QString& suffix)
    {
        return suffix == QLatin1String("~")     ? QStringLiteral("mv --backup=simple --suffix=~")
               : suffix == QLatin1String(".bak") ? QStringLiteral("cp --backup=simple --suffix=.bak")
                                                 : QStringLiteral("a rename, then a new file");
    }

    // The file at `path` kept as `path + suffix`, a new one holding `text`
    // put at `path`, as the user's tool for that suffix does it.
    void keepBackup(const QString& path, const QString& suffix, const QByteArray& text)
    {
        const QString fresh = base + QStringLiteral("/fresh");
        if (suffix == QLatin1String(".orig")) {
            ASSERT_TRUE(QFile::rename(path, path + suffix));
            makeFile(path, text);
            return;
        }
        makeFile(fresh, text);
        const QStringList tool = backupTool(suffix).split(QLatin1Char(' '));
        ASSERT_EQ(QProcess::execute(tool.first(), tool.mid(1) + QStringList{fresh, path}), 0)
            << tool.join(QLatin1Char(' ')).toStdString();
        QFile::remove(fresh);
        ASSERT_TRUE(QFileInfo::exists(path + suffix));
    }

    // The user files away a file a rule moved or renamed off the name it was
    // made with, and downloads that name again: the new file is new to
    // every rule, whether the run that moved the old one ended or was
    // killed. Not a file the user renamed: then deleted, it cannot be told
    // from one saved over at its first name; nor one in "Outbox", whose own
    // worker cannot tell the file the inbox's rule moves in later at its
    // name from that one saved over.
    void downloadAgain(const Found& found, const QList<FileModel*>& alive)
    {
        QList<FileModel*> moved;
        for (FileModel* file : alive) {
            const QString at = found.mains.value(file->id).first();
            if (file->stems.size() == 1 && at != file->bornAs && !at.startsWith(QLatin1String("Outbox/"))
                && !QFileInfo::exists(inbox + QLatin1Char('/') + file->bornAs))
                moved.append(file);
        }
        if (moved.isEmpty())
            return;
        FileModel& file = *moved.at(int(random.bounded(quint32(moved.size()))));
        const QString at = found.mains.value(file.id).first();
        ASSERT_TRUE(QFile::remove(inbox + QLatin1Char('/') + at));
        file.alive = false;
        file.diedAt = lines(countLog).size();
        const FileModel& again = addFile(file.bornAs);
        story << QStringLiteral("user files %1 (%2) away and downloads %3 again (%4)")
                     .arg(at, file.id, file.bornAs, again.id);
    }

    // Gives `file` a stem of the user's own from now on; answers it.
    QString newStem(FileModel& file)
    {
        file.stem = QStringLiteral("u%1").arg(++nextStem);
        takeStem(file, file.stem);
        return file.stem;
    }

    void takeStem(FileModel& file, const QString& stem)
    {
        file.stem = stem;
        file.stems.append({lines(countLog).size(), stem});
        file.renamedAfterAKill = file.renamedAfterAKill || lastRunKilled;
        file.renamedUnseen = true;
    }

    // The user permutes the names of two or three files of the folder's top:
    // each takes the next one's name, and the last the first's (a swap, a
    // cycle) or a new one (a rotation, as of logs). A file keeps its own
    // "x-" prefixes apart from those of the name it takes.
    void permuteNames(const Found& found, const QList<FileModel*>& walked)
    {
        QList<FileModel*> top;
        for (FileModel* file : walked) {
            if (!found.mains.value(file->id).first().contains(QLatin1Char('/')))
                top.append(file);
        }
        if (top.size() < 2)
            return;
        std::shuffle(top.begin(), top.end(), random);
        top = top.mid(0, 2 + int(random.bounded(quint32(std::min<qsizetype>(top.size(), 3) - 1))));
        const bool cycle = random.bounded(2) == 0;
        QStringList names;
        QList<std::pair<QString, int>> taken; // stem and prefixes of each name
        for (FileModel* file : top) {
            names << found.mains.value(file->id).first();
            taken.append({file->stem, prefixCount(names.last())});
        }
        // Moved aside first, so that no name is overwritten.
        for (qsizetype i = 0; i < top.size(); ++i)
            ASSERT_TRUE(QFile::rename(inbox + QLatin1Char('/') + names.at(i),
                                      inbox + QStringLiteral("/.aside%1").arg(i)));
        QStringList targets;
        for (qsizetype i = 0; i < top.size(); ++i) {
            FileModel& file = *top.at(i);
            const bool last = i + 1 == top.size();
            const int done = prefixCount(names.at(i)) - file.prefixes;
            QString to;
            if (last && !cycle) {
                to = QStringLiteral("x-").repeated(prefixCount(names.at(i))) + newStem(file) + QStringLiteral(".t");
            } else {
                const auto& [stem, prefixes] = taken.at(last ? 0 : i + 1);
                to = names.at(last ? 0 : i + 1);
                file.prefixes = prefixes - done;
                takeStem(file, stem);
            }
            ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("/.aside%1").arg(i), inbox + QLatin1Char('/') + to));
            targets << names.at(i) + QStringLiteral(" to ") + to;
        }
        story << QStringLiteral("user %1 names: %2")
                     .arg(cycle ? QStringLiteral("cycles") : QStringLiteral("rotates"), targets.join(QStringLiteral(", ")));
    }

    // After a run cut by a hook at the start of action i >= 1 of a rule (the
    // actions before it done, it not begun on the file), the user switches
    // the rule off or makes it match nothing: a later run names it.
    bool dropCutRule(const Found& found)
    {
        const QStringList words = lastFired.split(QLatin1Char(' '));
        if (words.size() != 3 || words.at(0) != QLatin1String("before"))
            return false;
        const QString at = found.mains.value(words.at(2)).value(0);
        if (at.isEmpty() || at.startsWith(QLatin1String("Sorted/")) || at.startsWith(QLatin1String("Outbox/")))
            return false;
        for (RuleModel& rule : rules) {
            for (qsizetype index = 0; index < rule.steps.size(); ++index) {
                if (rule.steps.at(index).tag != words.at(1))
                    continue;
                if (index == 0 || rule.dropped())
                    return false;
                const bool off = random.bounded(2) == 0;
                (off ? rule.switchedOff : rule.edited) = true;
                saveModelRules();
                expectedLogLines
                    << QStringLiteral("rule %1 was cut by a kill after %2 of its actions").arg(rule.name).arg(index);
                story << QStringLiteral("user %1 rule %2")
                             .arg(off ? QStringLiteral("switches off") : QStringLiteral("edits"), rule.name);
                return true;
            }
        }
        return false;
    }


    QRandomGenerator random;
    quint32 seed = 0;
    std::vector<std::unique_ptr<QProcess>> holders;
    QStringList story;
    QStringList deletedNames;
    QString lastFired;
    bool lastRunKilled = false;
    bool failing = false;
    int nextId = 0;
    int nextStem = 0;
    int tagCount = 0;
    ComVantorel_FerloFolder::Ptr inboxFolder, outboxFolder;
};

class CutRuleRandomSeeds : public CutRuleRandomTest, public ::testing::WithParamInterface<quint32> {};

TEST_P(CutRuleRandomSeeds, KilledRunsDoEachActionOncePerFileAndLoseNothing)
{
    seed = qEnvironmentVariableIsSet("FERLO_CUT_RULE_SEED")
               ? quint32(qEnvironmentVariableIntValue("FERLO_CUT_RULE_SEED"))
               : GetParam();
    random.seed(seed);
    std::cout << "FERLO_CUT_RULE_SEED=" << seed << "\n";
    startScheduler();
    const int last = qEnvironmentVariableIsSet("FERLO_CUT_RULE_SCENARIO")
                         ? qEnvironmentVariableIntValue("FERLO_CUT_RULE_SCENARIO")
                         : 34;
    int round = 0;
    for (int number = 1; number <= last; ++number) {
        SCOPED_TRACE(QStringLiteral("seed %1, scenario %2").arg(seed).arg(number).toStdString());
        ASSERT_NO_FATAL_FAILURE(beginScenario(number));
        drawRules(number);
        saveOutboxRule(number);
        for (int i = 2 + int(random.bounded(3)); i > 0; --i)
            addFile(QStringLiteral("f%1.t").arg(nextId + 1));
        for (int run = 3 + int(random.bounded(3)); run > 0; --run) {
            SCOPED_TRACE(QStringLiteral("round %1").arg(++round).toStdString());
            ASSERT_NO_FATAL_FAILURE(runRound(round, false));
            ASSERT_NO_FATAL_FAILURE(runOutbox(false));
            if (random.bounded(5) < 3)
                ASSERT_NO_FATAL_FAILURE(userMove());
            if (random.bounded(3) == 0)
                ASSERT_NO_FATAL_FAILURE(fixFailingStep());
        }
        ASSERT_NO_FATAL_FAILURE(fixFailingStep());
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(QStringLiteral("round %1").arg(++round).toStdString());
            ASSERT_NO_FATAL_FAILURE(runRound(round, true));
            ASSERT_NO_FATAL_FAILURE(runOutbox(true));
        }
        const QStringList wrong = faults();
        EXPECT_TRUE(wrong.isEmpty()) << "seed " << seed << ", scenario " << number << ", up to round " << round << ":\n"
                                     << story.join(QLatin1Char('\n')).toStdString() << "\nfaults:\n"
                                     << wrong.join(QLatin1Char('\n')).toStdString()
                                     << "\nwhat the program said of kills:\n"
                                     << workerLog()
                                            .filter(QRegularExpression(QStringLiteral("kill|journal")))
                                            .join(QLatin1Char('\n'))
                                            .toStdString();
        if (number == last && qEnvironmentVariableIsSet("FERLO_CUT_RULE_SCENARIO"))
            std::cout << story.join(QLatin1Char('\n')).toStdString() << "\nthe program's log:\n"
                      << workerLog().join(QLatin1Char('\n')).toStdString() << "\n";
    }
}

// Two seeds: each draws 34 scenarios; the second found the most faults of
// those tried while the replay was built.
INSTANTIATE_TEST_SUITE_P(Seeds, CutRuleRandomSeeds, ::testing::Values(20261216u, 3u));

} // namespace
