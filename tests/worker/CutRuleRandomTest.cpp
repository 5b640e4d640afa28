// The test build of the program killed at random over many short scenarios:
// at the boundaries of a rule's actions (a counting action with
// FERLO_TEST_KILL_AT_ACTION, or a script that only kills) and inside
// actions (a script that kills the program before or after it touches its
// file, a copy cut with its partial copy begun, as on a slow disk, with
// FERLO_TEST_COPY_ARM), and in the pause after a pass that wrote the database (SIGKILL, or
// SIGTERM as "Stop Ferlo" sends), while the user renames, swaps or rotates
// the names of files, holds open, deletes and saves files, saves a file over
// itself as an editor does, and switches a cut rule off or edits it. Each scenario ends with plain runs
// and is then judged against a plain model: each action ran once on each
// file (one killed before it touched the file may have begun twice), no
// original text is lost, nothing is copied or renamed twice, a new file gets
// its rule's actions, and a rule dropped after a kill is named in the log.
//
// FERLO_CUT_RULE_SEED=<n> replays the scenarios of a failure;
// FERLO_CUT_RULE_SCENARIO=<m> stops after scenario m and prints all the
// program logged in it.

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
#include <vector>

using platform::Array;
using platform::Value;

namespace {

using namespace ferlotest;

enum class Kind { rename, rewrite, copy, moveIn, moveOut, append, count, kill, carryOn };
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

int prefixCount(const QString& name)
{
    int count = 0;
    while (name.mid(2 * count, 2) == QLatin1String("x-"))
        ++count;
    return count;
}

QString firstWord(const QByteArray& text)
{
    return QString::fromUtf8(text.left(text.indexOf('\n'))).section(QLatin1Char(' '), 0, 0);
}

class CutRuleRandomTest : public WorkerProgramTest {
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
        nextId = nextStem = 0;
        const QString root = work + QStringLiteral("/s%1").arg(number);
        inbox = root + QStringLiteral("/Inbox");
        copies = root + QStringLiteral("/Copies");
        for (const QString& path : {inbox + QStringLiteral("/In"), inbox + QStringLiteral("/Sorted"), copies})
            ASSERT_TRUE(QDir().mkpath(path));
        const QString logs = base + QStringLiteral("/s%1-").arg(number);
        scriptLog = logs + QStringLiteral("scripts");
        countLog = logs + QStringLiteral("counts");
        fired = logs + QStringLiteral("fired");
        arm = logs + QStringLiteral("arm");
        watch(inbox);
        logStart = readAll(ComVantorel_FerloCommon::ferloLogFilePath()).size();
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
                    choices << Kind::moveIn << Kind::moveOut;
                const Kind kind = choices.at(int(random.bounded(quint32(choices.size()))));
                once.removeAll(kind);
                moved = moved || kind == Kind::moveIn || kind == Kind::moveOut;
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
            for (qsizetype index = 0; index < drawn.size(); ++index) {
                Step& step = drawn[index];
                if (step.kind == Kind::append || step.kind == Kind::rewrite) {
                    const quint32 draw = random.bounded(4);
                    step.hook = draw == 0 && index > 0 ? Hook::before : draw == 1 ? Hook::after : Hook::none;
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

    static QString describe(const Step& step)
    {
        static const char* const names[]
            = {"rename", "rewrite", "copy", "move into In", "move into Sorted", "append", "count", "kill", "continue"};
        QString text = step.tag + QLatin1Char(' ') + QLatin1String(names[int(step.kind)]);
        if (step.kind != Kind::kill && step.hook != Hook::none)
            text += step.hook == Hook::before ? QStringLiteral(" (kills before)") : QStringLiteral(" (kills after)");
        return text;
    }

    // A script that notes its beginning and its end with the file's id
    // ("B <tag> <id>", "D <tag> <id>"); armed, its hook kills the program
    // and notes that in `fired`.
    QString scriptBody(const Step& step) const
    {
        QString body = QStringLiteral("id=$(head -n1 \"$1\" | cut -d' ' -f1)\necho \"B %1 $id\" >> '%2'\n")
                           .arg(step.tag, scriptLog);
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
        case Kind::count:
            return Value(CountingAction::make(step.tag, countLog));
        case Kind::carryOn:
            return Value(std::make_shared<ComVantorel_FerloContinueAction>());
        case Kind::rewrite:
        case Kind::append:
        case Kind::kill:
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

    FileModel& addFile(const QString& name)
    {
        FileModel file;
        file.id = QStringLiteral("id%1").arg(++nextId);
        file.prefixes = prefixCount(name);
        file.stem = name.mid(2 * file.prefixes).chopped(2);
        file.bornAt = lines(countLog).size();
        file.stems = {{file.bornAt, file.stem}};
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
        // The scheduler prints a line for each call: left unread over
        // hundreds of runs, its output pipe fills and it stops answering.
        while (scheduler.waitForReadyRead(0))
            scheduler.readAll();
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
        for (const auto& file : files) {
            const QString at = found.mains.value(file->id).value(0);
            if (!file->alive || at.isEmpty())
                continue;
            alive.append(file.get());
            // The walk does not look into "Sorted": what the user does there
            // is not the rules' to follow.
            if (!at.startsWith(QLatin1String("Sorted/")))
                walked.append(file.get());
        }
        const auto pick = [this](const QList<FileModel*>& among) -> FileModel& {
            return *among.at(int(random.bounded(quint32(among.size()))));
        };
        const quint32 draw = random.bounded(7);
        if (draw == 0 && !walked.isEmpty()) {
            FileModel& file = pick(walked);
            const QString from = found.mains.value(file.id).first();
            const QString folderPart
                = from.contains(QLatin1Char('/')) ? from.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') : QString();
            const QString name = from.section(QLatin1Char('/'), -1);
            const QString to = folderPart + QStringLiteral("x-").repeated(prefixCount(name)) + newStem(file)
                               + QStringLiteral(".t");
            ASSERT_TRUE(QFile::rename(inbox + QLatin1Char('/') + from, inbox + QLatin1Char('/') + to));
            story << QStringLiteral("user renames %1 to %2").arg(from, to);
        } else if (draw == 5 && !lastRunKilled) {
            // Not right after a kill: a rewrite the kill came in is told from
            // its backup by the name the rewritten file stands at.
            ASSERT_NO_FATAL_FAILURE(permuteNames(found, walked));
        } else if (draw == 6 && !walked.isEmpty()) {
            // Saved over itself as an editor saves: the same text, a new file.
            // Right after a kill, the action under way counts as done, as
            // after a rename.
            FileModel& file = pick(walked);
            file.renamedAfterAKill = file.renamedAfterAKill || lastRunKilled;
            const QString path = inbox + QLatin1Char('/') + found.mains.value(file.id).first();
            ASSERT_TRUE(writeFile(path + QStringLiteral(".swp"), readAll(path)));
            ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".swp")).constData(),
                               QFile::encodeName(path).constData()),
                      0);
            story << QStringLiteral("user saves %1 over itself").arg(QDir(inbox).relativeFilePath(path));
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
        } else if (draw >= 3 && !deletedNames.isEmpty()) {
            const QString name = deletedNames.takeAt(int(random.bounded(quint32(deletedNames.size()))));
            if (QFileInfo::exists(inbox + QLatin1Char('/') + name))
                return;
            const FileModel& file = addFile(name);
            story << QStringLiteral("user saves a new %1 (%2)").arg(name, file.id);
        }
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
        if (at.isEmpty() || at.startsWith(QLatin1String("Sorted/")))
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

    // --- The judgement ----------------------------------------------------

    // What the program logged in this scenario.
    QStringList workerLog() const
    {
        return QString::fromUtf8(readAll(ComVantorel_FerloCommon::ferloLogFilePath()).mid(logStart))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QStringList lines(const QString& path)
    {
        return QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static Found findBelow(const QString& folderPath)
    {
        Found found;
        QDirIterator it(folderPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(folderPath).relativeFilePath(path);
            (relative.endsWith(QLatin1String(".bak")) ? found.backups : found.mains)[firstWord(readAll(path))].append(
                relative);
        }
        return found;
    }

    // "<word> <tag> <id>" lines of `path` counted by "<word> <tag> <id>".
    static QHash<QString, int> tally(const QString& path)
    {
        QHash<QString, int> counts;
        for (const QString& line : lines(path))
            ++counts[line];
        return counts;
    }

    // The runs of each counting action on each file: its lines name the
    // file as it was then, which only one file that lived at that time could be.
    QHash<QString, int> countedRuns() const
    {
        QHash<QString, int> counts;
        const QStringList logged = lines(countLog);
        for (qsizetype at = 0; at < logged.size(); ++at) {
            const QString tag = logged.at(at).section(QLatin1Char(' '), 0, 0);
            const QString name = logged.at(at).section(QLatin1Char(' '), 1);
            // A copy kept beside another of that name is "<name> 2.t".
            const QString stem
                = name.mid(2 * prefixCount(name)).chopped(2).remove(QRegularExpression(QStringLiteral(" \\d+$")));
            QString owner = QStringLiteral("?");
            QString deleted;
            for (const auto& file : files) {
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
    QByteArray textOf(const FileModel& file, const QHash<QString, int>& scripts, const Step* stop = nullptr) const
    {
        QByteArrayList text{file.id.toUtf8()};
        for (const RuleModel& rule : rules) {
            for (const Step& step : rule.steps) {
                if (&step == stop)
                    return text.join('\n') + '\n';
                if (scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id)) == 0)
                    continue;
                if (step.kind == Kind::append)
                    text.append(step.tag.toUtf8());
                else if (step.kind == Kind::rewrite)
                    for (QByteArray& line : text)
                        line += " x";
            }
        }
        return text.join('\n') + '\n';
    }

    static QString shown(const QByteArray& text)
    {
        return QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    }

    // What the scenario left that the model does not allow, a line each.
    QStringList faults() const
    {
        QStringList wrong;
        const auto expect = [&wrong](bool holds, const QString& fault) {
            if (!holds)
                wrong << fault;
        };
        const QHash<QString, int> scripts = tally(scriptLog);
        const QHash<QString, int> firedAt = tally(fired);
        const QHash<QString, int> counted = countedRuns();
        const Found found = findBelow(inbox);
        const Found copied = findBelow(copies);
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
            if (!file.alive) {
                expect(at.isEmpty(),
                       QStringLiteral("%1 was deleted, and is at %2").arg(file.id, at.join(QLatin1Char(' '))));
            } else if (at.size() != 1) {
                wrong << QStringLiteral("%1 is lost or doubled: [%2]").arg(file.id, at.join(QLatin1Char(' ')));
                continue;
            } else {
                const QByteArray text = readAll(inbox + QLatin1Char('/') + path);
                expect(text == textOf(file, scripts),
                       QStringLiteral("%1 at %2 holds \"%3\", not \"%4\"")
                           .arg(file.id, path, shown(text), shown(textOf(file, scripts))));
                expect(name.mid(2 * prefixCount(name)) == file.stem + QStringLiteral(".t"),
                       QStringLiteral("%1 is named %2").arg(file.id, name));
            }
            for (const RuleModel& rule : rules) {
                const bool required = file.alive && !rule.dropped();
                for (const Step& step : rule.steps) {
                    const QString what = QStringLiteral("%1: %2 of %3").arg(file.id, describe(step), rule.name);
                    const int done = scripts.value(QStringLiteral("D %1 %2").arg(step.tag, file.id));
                    switch (step.kind) {
                    case Kind::append:
                    case Kind::rewrite:
                    case Kind::kill: {
                        const int begun = scripts.value(QStringLiteral("B %1 %2").arg(step.tag, file.id));
                        const int killedBefore = firedAt.value(QStringLiteral("before %1 %2").arg(step.tag, file.id));
                        expect(done <= 1, what + QStringLiteral(" ran %1 times").arg(done));
                        expect(
                            begun == done + killedBefore,
                            what
                                + QStringLiteral(
                                      " began %1 times, ended %2 times, was killed before touching the file %3 times")
                                      .arg(begun)
                                      .arg(done)
                                      .arg(killedBefore));
                        expect(!required || done > 0 || file.renamedAfterAKill, what + QStringLiteral(" never ran"));
                        break;
                    }
                    case Kind::count: {
                        const int runs = counted.value(step.tag + QLatin1Char(' ') + file.id);
                        expect(runs <= 1, what + QStringLiteral(" ran %1 times").arg(runs));
                        expect(!required || runs > 0 || file.renamedAfterAKill, what + QStringLiteral(" never ran"));
                        break;
                    }
                    case Kind::copy: {
                        const QStringList made = copied.mains.value(file.id);
                        expect(made.size() <= 1,
                               what + QStringLiteral(" made %1").arg(made.join(QStringLiteral(", "))));
                        expect(!required || !made.isEmpty(), what + QStringLiteral(" made no copy"));
                        const QByteArray text
                            = made.isEmpty() ? QByteArray() : readAll(copies + QLatin1Char('/') + made.first());
                        expect(made.isEmpty() || text == textOf(file, scripts, &step),
                               what
                                   + QStringLiteral(" copied \"%1\", not \"%2\"")
                                         .arg(shown(text), shown(textOf(file, scripts, &step))));
                        break;
                    }
                    case Kind::rename:
                        expect(!file.alive || prefixCount(name) <= file.prefixes + 1,
                               what + QStringLiteral(" renamed it twice: ") + name);
                        expect(!required || prefixCount(name) == file.prefixes + 1,
                               what + QStringLiteral(" left ") + name);
                        break;
                    case Kind::moveIn:
                    case Kind::moveOut:
                        expect(
                            !required
                                || path.section(QLatin1Char('/'), 0, -2)
                                       == (step.kind == Kind::moveIn ? QLatin1String("In") : QLatin1String("Sorted")),
                            what + QStringLiteral(" left it at ") + path);
                        break;
                    case Kind::carryOn:
                        break;
                    }
                    if (step.kind != Kind::rewrite)
                        continue;
                    // The backup holds the text from before the rewrite.
                    const QStringList backups = found.backups.value(file.id);
                    expect(backups.size() <= std::min(done, 1) && (!file.alive || backups.size() == std::min(done, 1)),
                           what
                               + QStringLiteral(" ran %1 times and left the backups [%2]")
                                     .arg(done)
                                     .arg(backups.join(QLatin1Char(' '))));
                    for (const QString& backup : backups) {
                        const QByteArray text = readAll(inbox + QLatin1Char('/') + backup);
                        expect(text == textOf(file, scripts, &step),
                               what
                                   + QStringLiteral(": the backup %1 holds \"%2\", not the text from before it, \"%3\"")
                                         .arg(backup, shown(text), shown(textOf(file, scripts, &step))));
                    }
                }
            }
        }
        const QStringList unanswered = workerLog().filter(QStringLiteral("did not answer"));
        expect(unanswered.isEmpty(), QStringLiteral("the runs were not judged: ") + unanswered.value(0));
        // A dropped rule is named with the reason, or with where its file
        // went when a later rule took it out of the walk first.
        QStringList dropped;
        for (const QString& line : workerLog()) {
            if (line.contains(QLatin1String("was cut by a kill")) && !line.contains(QLatin1String("going on with")))
                dropped << line;
        }
        for (const QString& line : expectedLogLines)
            expect(!dropped.filter(line, Qt::CaseInsensitive).isEmpty(),
                   QStringLiteral("the log does not say \"%1\"; of dropped rules it says:\n  %2")
                       .arg(line, dropped.join(QStringLiteral("\n  "))));
        return wrong;
    }

    QRandomGenerator random;
    quint32 seed = 0;
    QList<RuleModel> rules;
    std::vector<std::unique_ptr<FileModel>> files;
    std::vector<std::unique_ptr<QProcess>> holders;
    QStringList story;
    QStringList expectedLogLines;
    QStringList deletedNames;
    QString lastFired;
    bool lastRunKilled = false;
    QString inbox, copies, scriptLog, countLog, fired, arm;
    qsizetype logStart = 0;
    int nextId = 0;
    int nextStem = 0;
    int tagCount = 0;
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
        for (int i = 2 + int(random.bounded(3)); i > 0; --i)
            addFile(QStringLiteral("f%1.t").arg(nextId + 1));
        for (int run = 3 + int(random.bounded(3)); run > 0; --run) {
            SCOPED_TRACE(QStringLiteral("round %1").arg(++round).toStdString());
            ASSERT_NO_FATAL_FAILURE(runRound(round, false));
            if (random.bounded(5) < 3)
                ASSERT_NO_FATAL_FAILURE(userMove());
        }
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(QStringLiteral("round %1").arg(++round).toStdString());
            ASSERT_NO_FATAL_FAILURE(runRound(round, true));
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
