// The journal of completed actions of a file database (see FileDB.h).

#include "model/engine/FileDB.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "pemmet/Logging.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PercentEncoder.h"
#include "platform/core/PropertyList.h"
#include "platform/files/DescriptorIo.h"
#include "platform/files/NativePath.h"
#include "platform/system/ProcessTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <cerrno>
#include <cstring>
#include <vector>

using Keys = ComVantorel_FerloFileDB::Keys;
using platform::Dictionary;
using platform::Value;

namespace {

// Journal fields are percent-encoded, so that tabs and line breaks in names
// cannot break a line.
constexpr platform::PercentEncoder fieldEncoder("/ ()[]{},:;=+-_.!@#$&'~");

} // namespace

// What the journal knows of one completed rule run, of a copy about to
// begin, of an output known by its identity, of a rule part done, of a
// process an action started, or of the rule a short key stands for.
struct ComVantorel_FerloFileDB::JournalLine {
    enum class Kind { completed, copy, output, step, process, rule, failed };
    Kind kind = Kind::completed;
    QStringList steps;  // the item's path below the root
    QString signature;
    QString itemID;     // "" on lines of earlier versions
    QString copyTarget; // where a copy goes
    // Of a step: how many actions are done, where the last left the item
    // (an absolute path) and as what, and the rule's name.
    int done = 0;
    QString leftPath;
    QString leftID;
    QString ruleName;
    // Of a step of this version: the left item's change time (the next
    // action began on it as it stood then) and what the actions done hand
    // the later ones; of a process line, or of the step it belongs to, the
    // process the action under way started. Of a rule line: its key (in
    // `itemID`) and how many actions it has.
    QString leftChange;
    Dictionary handedValues;
    qint64 process = 0;
    quint64 processStart = 0;
    int actionCount = 0;
    // Of a step, worked out at replay: where its last action left the item
    // below the root (empty outside it), and where the last action done
    // inside the root left it, with its identity then (empty when none did:
    // the first action left the run outside, and the rule runs again from
    // it, the notes of its copies keeping them from being made twice).
    QStringList leftSteps;
    QStringList inFolderSteps;
    QString inFolderID;
};

namespace {

using JournalLine = ComVantorel_FerloFileDB::JournalLine;

// A rule's short key, for the lines of a journal: the first 64 bits of a
// hash of its signature, after a "~" no signature begins with.
QByteArray ruleKeyOf(const QString& signature)
{
    return '~' + QCryptographicHash::hash(signature.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
}

// The values a step line hands on, as one field: a binary property list in
// base64 (the field encoder leaves its letters alone); "" for none.
QByteArray encodedValues(const Dictionary& values)
{
    if (values.isEmpty())
        return {};
    return platform::PropertyList::write(values, platform::PropertyListFormat::Binary).toBase64();
}

Dictionary decodedValues(const QByteArray& field)
{
    if (field.isEmpty())
        return {};
    const Value read = platform::PropertyList::read(QByteArray::fromBase64(field));
    return read.isDictionary() ? read.toDictionary() : Dictionary();
}

QString field(const QList<QByteArray>& fields, qsizetype index)
{
    return QUrl::fromPercentEncoding(fields[index]);
}

std::optional<JournalLine> parseLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 2 || fields[1].isEmpty())
        return std::nullopt;
    JournalLine parsed;
    if (fields.size() == 5 && fields[3] == "rule") {
        parsed.kind = JournalLine::Kind::rule;
        parsed.itemID = field(fields, 0);
        parsed.signature = field(fields, 1);
        parsed.ruleName = field(fields, 2);
        parsed.actionCount = fields[4].toInt();
        return parsed.itemID.startsWith(QLatin1Char('~')) ? std::optional(parsed) : std::nullopt;
    }
    parsed.steps = field(fields, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parsed.signature = field(fields, 1);
    if (fields.size() >= 3)
        parsed.itemID = field(fields, 2);
    if (fields.size() == 4) {
        parsed.kind = JournalLine::Kind::copy;
        parsed.copyTarget = field(fields, 3);
        if (!parsed.copyTarget.startsWith(QLatin1Char('/')))
            return std::nullopt;
    } else if (fields.size() == 5 && fields[3] == "output") {
        parsed.kind = JournalLine::Kind::output;
        if (parsed.itemID.isEmpty())
            return std::nullopt;
    } else if ((fields.size() == 8 || fields.size() == 10) && fields[3] == "step") {
        parsed.kind = JournalLine::Kind::step;
        bool number = false;
        parsed.done = fields[4].toInt(&number);
        parsed.leftPath = field(fields, 5);
        parsed.leftID = field(fields, 6);
        parsed.ruleName = field(fields, 7);
        if (fields.size() == 10) {
            parsed.leftChange = field(fields, 8);
            parsed.handedValues = decodedValues(fields[9]);
        }
        // Steps of earlier versions come after an action only.
        const int least = parsed.leftChange.isEmpty() ? 1 : 0;
        if (!number || parsed.done < least || !parsed.leftPath.startsWith(QLatin1Char('/')))
            return std::nullopt;
    } else if (fields.size() == 5 && fields[3] == "failed") {
        parsed.kind = JournalLine::Kind::failed;
    } else if (fields.size() == 6 && fields[3] == "process") {
        parsed.kind = JournalLine::Kind::process;
        parsed.process = fields[4].toLongLong();
        parsed.processStart = fields[5].toULongLong();
        if (parsed.process <= 0)
            return std::nullopt;
    } else if (fields.size() > 3) {
        return std::nullopt;
    }
    if (parsed.steps.isEmpty() || parsed.steps.contains(QStringLiteral("..")) || parsed.steps.contains(QStringLiteral(".")))
        return std::nullopt;
    return parsed;
}

// Appends to `lines` one line of `fields`, each percent-encoded. Built
// plainly: such lines come one per copy or action, beside its own cost,
// unlike the completed lines, which are written in place.
void appendLine(QByteArray& lines, std::initializer_list<QStringView> fields)
{
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            lines += '\t';
        first = false;
        lines += fieldEncoder.encoded(field);
    }
    lines += '\n';
}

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

qsizetype ComVantorel_FerloFileDB::belowRootStart(const QString& itemPath) const
{
    // The root's own spelling with or without its closing "/", compared in
    // place: a line costs no copy of the root.
    const qsizetype rootLength = rootPath_.endsWith(QLatin1Char('/')) ? rootPath_.size() - 1 : rootPath_.size();
    if (itemPath.size() < rootLength + 1 || !QStringView(itemPath).startsWith(QStringView(rootPath_).left(rootLength))
        || itemPath.at(rootLength) != QLatin1Char('/'))
        return -1;
    return rootLength + 1;
}

char* ComVantorel_FerloFileDB::writeJournalLine(char* p, const QString& itemPath, const QString& itemID,
                                                const QByteArray& encodedSignature) const
{
    const qsizetype start = belowRootStart(itemPath);
    if (start < 0)
        return nullptr;
    p = fieldEncoder.write(p, QStringView(itemPath).mid(start));
    *p++ = '\t';
    p = std::copy_n(encodedSignature.constData(), encodedSignature.size(), p);
    if (!itemID.isEmpty()) {
        *p++ = '\t';
        p = fieldEncoder.write(p, itemID);
    }
    *p++ = '\n';
    return p;
}

ComVantorel_FerloFileDB::~ComVantorel_FerloFileDB() { closeJournal(); }

void ComVantorel_FerloFileDB::setJournalPath(const QString& path)
{
    if (path == journalPath_)
        return;
    closeJournal();
    journalPath_ = path;
}

int ComVantorel_FerloFileDB::journalDescriptor()
{
    // Kept open between lines; the file it names may have been removed
    // meanwhile (a database written), and lines must not go to a file gone.
    struct stat info;
    if (journal_.isValid() && ::fstat(journal_.get(), &info) == 0 && info.st_nlink > 0)
        return journal_.get();
    closeJournal();
    // The file opened may be another than the one the rules were declared in.
    declaredRules_.clear();
    journal_.reset(::open(platform::NativePath::encode(journalPath_).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!journal_.isValid()) {
        PemmetLog(QStringLiteral("Could not open the journal %1: %2")
                      .arg(journalPath_, QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    journalSynced_ = std::chrono::steady_clock::now();
    return journal_.get();
}

bool ComVantorel_FerloFileDB::journalCompletedAction(const QString& itemPath, const QString& itemID,
                                                     const QString& signature, const QString& outputPath)
{
    if (journalPath_.isEmpty() || belowRootStart(itemPath) < 0)
        return false;
    const QByteArray encodedSignature = ruleKey(signature);
    if (encodedSignature.isEmpty())
        return false;
    // Both lines written in place into one buffer, at their longest, on the
    // stack unless they could be long.
    using platform::PercentEncoder;
    const qsizetype longest = PercentEncoder::maxEncodedBytes(itemPath.size() + outputPath.size() + itemID.size())
                              + 2 * encodedSignature.size() + 8;
    char onStack[2048];
    QByteArray onHeap;
    if (longest > qsizetype(sizeof onStack))
        onHeap.resize(longest);
    char* const start = onHeap.isEmpty() ? onStack : onHeap.data();
    char* end = writeJournalLine(start, itemPath, itemID, encodedSignature);
    if (!end)
        end = start;
    // The output is carried as the walk carries it, whatever is there now.
    if (!outputPath.isEmpty() && outputPath != itemPath) {
        if (char* const next = writeJournalLine(end, outputPath, QString(), encodedSignature))
            end = next;
    }
    if (end == start)
        return false;
    return appendToJournal(start, end - start);
}

QByteArray ComVantorel_FerloFileDB::ruleKey(const QString& signature, const QString& ruleName, int actionCount)
{
    // Asked first: a journal opened afresh holds no declaration yet.
    if (journalDescriptor() < 0)
        return {};
    auto known = ruleKeys_.find(signature);
    if (known == ruleKeys_.end())
        known = ruleKeys_.insert(signature, ruleKeyOf(signature));
    // Declared once per journal file, with the rule's name and size when
    // the caller knows them; a later line that knows them declares again.
    const auto declared = declaredRules_.constFind(signature);
    if (declared != declaredRules_.cend() && (ruleName.isEmpty() || *declared))
        return *known;
    QByteArray line;
    appendLine(line, {QString::fromLatin1(*known), signature, ruleName, u"rule", QString::number(actionCount)});
    if (!appendToJournal(line.constData(), line.size()))
        return {};
    declaredRules_.insert(signature, !ruleName.isEmpty());
    return *known;
}

bool ComVantorel_FerloFileDB::journalCopyDestination(const QString& itemPath, const QString& itemID,
                                                     const QString& signature, const QString& target)
{
    if (!target.startsWith(QLatin1Char('/')))
        return false;
    const std::optional<RuleLineHead> head = ruleLineHead(itemPath, signature);
    if (!head)
        return false;
    // Four fields, the identity's empty when unknown.
    QByteArray line;
    appendLine(line, {head->below, head->key, itemID, target});
    return appendToJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalActionStep(const ActionStep& step)
{
    if (step.done < 0 || !step.leftPath.startsWith(QLatin1Char('/')))
        return false;
    const std::optional<RuleLineHead> head = ruleLineHead(step.itemPath, step.signature, step.ruleName, step.actionCount);
    if (!head)
        return false;
    // The rule's name is in its declaration: the field stays for readers of
    // the earlier step lines, which held it.
    QByteArray line;
    appendLine(line, {head->below, head->key, step.itemID, u"step", QString::number(step.done), step.leftPath,
                      step.leftID, u"", step.leftChange, QString::fromLatin1(encodedValues(step.handedValues))});
    return appendToJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalActionProcess(const QString& itemPath, const QString& signature, qint64 pid,
                                                   quint64 startTicks)
{
    if (pid <= 0)
        return false;
    const std::optional<RuleLineHead> head = ruleLineHead(itemPath, signature);
    if (!head)
        return false;
    QByteArray line;
    appendLine(line, {head->below, head->key, u"", u"process", QString::number(pid), QString::number(startTicks)});
    return appendToJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalActionsFailed(const QString& itemPath, const QString& signature)
{
    const std::optional<RuleLineHead> head = ruleLineHead(itemPath, signature);
    if (!head)
        return false;
    QByteArray line;
    appendLine(line, {head->below, head->key, u"", u"failed", u""});
    return appendToJournal(line.constData(), line.size());
}

std::optional<ComVantorel_FerloFileDB::RuleLineHead>
ComVantorel_FerloFileDB::ruleLineHead(const QString& itemPath, const QString& signature, const QString& ruleName,
                                      int actionCount)
{
    const qsizetype start = belowRootStart(itemPath);
    if (journalPath_.isEmpty() || start < 0)
        return std::nullopt;
    const QByteArray key = ruleKey(signature, ruleName, actionCount);
    if (key.isEmpty())
        return std::nullopt;
    return RuleLineHead{QStringView(itemPath).mid(start), QString::fromLatin1(key)};
}

QString ComVantorel_FerloFileDB::changeStamp(const struct statx& info)
{
    if (!(info.stx_mask & STATX_CTIME))
        return {};
    // The clock that stamps changes ticks every few milliseconds: an append
    // right after the item was read can leave the same time. Its size then
    // tells.
    QString stamp = QString::number(info.stx_ctime.tv_sec) + QLatin1Char('.') + QString::number(info.stx_ctime.tv_nsec);
    if (info.stx_mask & STATX_SIZE)
        stamp += QLatin1Char('/') + QString::number(info.stx_size);
    return stamp;
}

bool ComVantorel_FerloFileDB::journalOutputs(const QString& itemPath, const QString& signature,
                                             const QStringList& paths, const QStringList& identities)
{
    const std::optional<RuleLineHead> head = ruleLineHead(itemPath, signature);
    if (!head)
        return false;
    QByteArray lines;
    for (const QString& path : paths) {
        if (const qsizetype below = belowRootStart(path); below >= 0)
            appendLine(lines, {QStringView(path).mid(below), head->key});
    }
    for (const QString& identity : identities)
        appendLine(lines, {head->below, head->key, identity, u"output", u""});
    return lines.isEmpty() || appendToJournal(lines.constData(), lines.size());
}

bool ComVantorel_FerloFileDB::appendToJournal(const char* bytes, qsizetype size)
{
    const int fd = journalDescriptor();
    if (fd < 0)
        return false;
    bool written = platform::DescriptorIo::writeAll(fd, bytes, size);
    journalUnsynced_ = true;
    const auto now = std::chrono::steady_clock::now();
    if (written && now - journalSynced_ >= journalSyncInterval) {
        written = ::fdatasync(fd) == 0;
        journalSynced_ = now;
        journalUnsynced_ = false;
    }
    if (!written)
        PemmetLog(QStringLiteral("Could not write the journal %1.").arg(journalPath_));
    return written;
}

void ComVantorel_FerloFileDB::closeJournal()
{
    if (journal_.isValid() && journalUnsynced_ && ::fdatasync(journal_.get()) != 0)
        PemmetLog(QStringLiteral("Could not write the journal %1.").arg(journalPath_));
    journalUnsynced_ = false;
    journal_.reset();
}

void ComVantorel_FerloFileDB::removeJournal()
{
    journalUnsynced_ = false;
    journal_.reset();
    if (!journalPath_.isEmpty())
        QFile::remove(journalPath_);
}

int ComVantorel_FerloFileDB::replayJournal()
{
    if (journalPath_.isEmpty())
        return 0;
    QByteArray data;
    platform::Error error;
    if (!platform::AtomicFile::read(journalPath_, maxFileBytes, &data, &error))
        return 0;
    int replayed = 0;
    // Notes of copies, and rule parts done, whose runs the journal does not
    // show completed.
    std::vector<JournalLine> copies;
    std::vector<JournalLine> parts;
    // What the rules' keys stand for: their declarations come first.
    QHash<QString, JournalLine> rules;
    // The completed line just before, while the next may name its output,
    // and where items went with what their records knew: carried once the
    // rule parts, which may give the records more, are in.
    std::optional<JournalLine> lastCompleted;
    struct Carry {
        QStringList from;
        QStringList to;
        QString itemID;
    };
    std::vector<Carry> carries;
    QList<QByteArray> lines = data.split('\n');
    // What follows the last line break is empty, or a line cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        std::optional<JournalLine> parsed = parseLine(line);
        if (!parsed)
            continue;
        if (parsed->kind != JournalLine::Kind::completed && parsed->kind != JournalLine::Kind::rule)
            lastCompleted.reset();
        if (parsed->kind == JournalLine::Kind::rule) {
            rules.insert(parsed->itemID, *std::move(parsed));
            continue;
        }
        if (parsed->signature.startsWith(QLatin1Char('~'))) {
            const auto rule = rules.constFind(parsed->signature);
            if (rule == rules.cend())
                continue;
            parsed->signature = rule->signature;
            if (parsed->ruleName.isEmpty())
                parsed->ruleName = rule->ruleName;
            parsed->actionCount = rule->actionCount;
        }
        switch (parsed->kind) {
        case JournalLine::Kind::rule:
            continue;
        case JournalLine::Kind::copy:
            copies.push_back(*std::move(parsed));
            continue;
        case JournalLine::Kind::output:
            noteOutputIdentity(parsed->itemID, parsed->signature);
            continue;
        case JournalLine::Kind::process: {
            // The action under way of the latest step of its run.
            const auto step = std::find_if(parts.rbegin(), parts.rend(), [&](const JournalLine& part) {
                return part.signature == parsed->signature
                       && (part.steps == parsed->steps || part.leftSteps == parsed->steps);
            });
            if (step != parts.rend()) {
                step->process = parsed->process;
                step->processStart = parsed->processStart;
            }
            continue;
        }
        case JournalLine::Kind::step:
            addStep(parts, *std::move(parsed));
            continue;
        case JournalLine::Kind::failed:
            // Nothing is under way: the failure is retried as the record says.
            std::erase_if(parts, [&](const JournalLine& part) {
                return part.signature == parsed->signature
                       && (part.steps == parsed->steps || part.leftSteps == parsed->steps);
            });
            continue;
        case JournalLine::Kind::completed:
            break;
        }
        std::erase_if(copies, [&](const JournalLine& note) { return completes(*parsed, note); });
        std::erase_if(parts, [&](const JournalLine& part) { return completes(*parsed, part); });
        if (replayLine(parsed->steps, parsed->signature, parsed->itemID))
            ++replayed;
        // The line after a completed one, of its rule and without an
        // identity, is where the actions left the item in the folder: it
        // takes what the record where the run began knew of the item.
        if (lastCompleted && parsed->itemID.isEmpty() && lastCompleted->signature == parsed->signature)
            carries.push_back({lastCompleted->steps, parsed->steps, lastCompleted->itemID});
        lastCompleted = parsed->itemID.isEmpty() ? std::nullopt : std::move(parsed);
        continue;
    }
    int noted = 0;
    for (const JournalLine& note : copies)
        noted += replayCopyDestination(note.steps, note.signature, note.itemID, note.copyTarget) ? 1 : 0;
    for (const JournalLine& part : parts)
        replayed += replayStep(part) ? 1 : 0;
    for (const Carry& carry : carries)
        carrySignatures(carry.from, carry.to, carry.itemID);
    unifyReplayedRecords();
    if (replayed > 0 || noted > 0)
        isDirty_ = true;
    if (replayed > 0)
        PemmetLog(QStringLiteral("Recovered %1 completed actions for %2 from its journal.").arg(replayed).arg(rootPath_));
    if (noted > 0)
        PemmetLog(QStringLiteral("Recovered %1 copies begun for %2 from its journal.").arg(noted).arg(rootPath_));
    return replayed;
}

void ComVantorel_FerloFileDB::addStep(std::vector<JournalLine>& parts, JournalLine step) const
{
    if (const qsizetype below = belowRootStart(step.leftPath); below >= 0) {
        const QStringList left = step.leftPath.mid(below).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (isRecordPath(left))
            step.leftSteps = left;
    }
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
    cut.begunID = part.leftChange.isEmpty() ? QString() : part.leftID;
    cut.begunChange = part.leftChange;
    // A process the killed run left running: its item waits until it ends.
    if (part.process > 0
        && platform::ProcessTable::isRunning({pid_t(part.process), 0, part.processStart, false})) {
        cut.process = part.process;
        cut.processStart = part.processStart;
    }
    // The item the run moved within the folder takes what the record where
    // the run began knew of it (the rules done on it before), as the walk
    // would have carried it there.
    if (!part.leftSteps.isEmpty() && part.leftSteps != part.steps)
        carrySignatures(part.steps, part.leftSteps, part.leftID);
    if (putProgress(part.leftSteps, part.leftID, part.signature, cut))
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
            replayLine(part.steps, part.signature, part.itemID);
        return true;
    }
    // Gone from there: the rule goes on with the item the last action done
    // inside the folder left, as that left it.
    CutRule inFolder = cut;
    inFolder.begunID.clear();
    inFolder.begunChange.clear();
    inFolder.process = 0;
    if (part.done > 0 && putProgress(part.inFolderSteps, part.inFolderID, part.signature, inFolder))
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
    return replayLine(part.steps, part.signature, part.itemID);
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

bool ComVantorel_FerloFileDB::replayLine(const QStringList& steps, const QString& signature, const QString& itemID)
{
    const QString itemPath = rootPath_ + QLatin1Char('/') + steps.join(QLatin1Char('/'));
    const QString present = itemID.isEmpty() ? QString() : ComVantorel_FerloRuleEngine::fileIDForPath(itemPath);
    // Another item took the name: the one acted on went away, and its
    // record goes with it (or is dropped by the next walk).
    if (!present.isEmpty() && present != itemID)
        return false;
    Dictionary entry = replayedEntry(steps, itemID);
    // An item renamed or moved since is found again by its identity: the
    // one the rule left at the path (a rewrite's), whatever the record held.
    if (present.isEmpty() && !itemID.isEmpty()) {
        if (entry.value(Keys::fileID).toString() != itemID)
            entry.setValue(Keys::fileID, itemID);
        updateFileMapEntry(mapTable_, itemID, steps.last());
    }
    // The item the rule left at the path (one a script rewrote there) is
    // what the record belongs to now, whatever the walk began with.
    if (!present.isEmpty() && entry.value(Keys::fileID).toString() != present) {
        entry.setValue(Keys::fileID, present);
        updateFileMapEntry(mapTable_, present, steps.last());
    }
    platform::Array signatures = entry.value(Keys::ruleSignature).toArray();
    if (!entry.value(Keys::ruleSignature).isArray())
        entry.setValue(Keys::ruleSignature, signatures);
    if (!signatures.contains(signature))
        signatures.append(signature);
    entry.remove(Keys::actionsFailed);
    // Completed, by whichever way: nothing of it is left to go on with, and
    // no copy of it to look for.
    clearProgress(entry, signature);
    ComVantorel_FerloCopyDestinationNotes::forget(entry, signature);
    return true;
}

void ComVantorel_FerloFileDB::unifyReplayedRecords()
{
    // The records the replay gave one item under several names (where an
    // action left it, where the user renamed it since, where a later rule
    // began on it): each knows what any of them knows of the item, so the
    // one the walk finds for it holds every rule done on it.
    QHash<QString, std::vector<Dictionary>> byItem;
    for (const QStringList& steps : std::exchange(replayTouched_, {})) {
        Dictionary entry = recordAt(steps);
        const QString itemID = entry.value(Keys::fileID).toString();
        if (!itemID.isEmpty() && !entry.contains(Keys::contents))
            byItem[itemID].push_back(entry);
    }
    for (std::vector<Dictionary>& records : byItem) {
        if (records.size() < 2)
            continue;
        platform::Array all;
        for (const Dictionary& record : records) {
            for (const Value& signature : record.value(Keys::ruleSignature).toArray()) {
                if (!all.contains(signature))
                    all.append(signature);
            }
        }
        for (Dictionary& record : records) {
            platform::Array signatures = record.value(Keys::ruleSignature).toArray();
            if (!record.value(Keys::ruleSignature).isArray())
                record.setValue(Keys::ruleSignature, signatures);
            for (const Value& signature : all) {
                if (!signatures.contains(signature))
                    signatures.append(signature);
            }
        }
    }
}

void ComVantorel_FerloFileDB::carrySignatures(const QStringList& from, const QStringList& to, const QString& itemID)
{
    if (itemID.isEmpty() || from == to || !isRecordPath(from) || !isRecordPath(to))
        return;
    const Dictionary source = recordAt(from);
    if (source.isEmpty() || source.value(Keys::fileID).toString() != itemID)
        return;
    replayTouched_.insert(from);
    const platform::Array known = source.value(Keys::ruleSignature).toArray();
    if (known.isEmpty())
        return;
    Dictionary target = replayedEntry(to, itemID);
    platform::Array signatures = target.value(Keys::ruleSignature).toArray();
    if (!target.value(Keys::ruleSignature).isArray())
        target.setValue(Keys::ruleSignature, signatures);
    for (const Value& signature : known) {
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
    replayTouched_.insert(steps);
    Dictionary contents = contentsTable();
    Dictionary entry;
    QString path = rootPath_;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        path += QLatin1Char('/') + steps[i];
        const Value& existing = contents.value(steps[i]);
        if (existing.isDictionary()) {
            entry = existing.toDictionary();
        } else {
            entry = Dictionary();
            const bool last = i + 1 == steps.size();
            entry.setValue(Keys::fileID, last && !itemID.isEmpty() ? itemID
                                                                   : ComVantorel_FerloRuleEngine::fileIDForPath(path));
            contents.setValue(steps[i], entry);
        }
        if (i + 1 < steps.size()) {
            const Value& inner = entry.value(Keys::contents);
            if (inner.isDictionary()) {
                contents = inner.toDictionary();
            } else {
                contents = Dictionary();
                entry.setValue(Keys::contents, contents);
            }
        }
    }
    return entry;
}
