// The journal of completed actions of a file database (see FileDB.h).

#include "model/engine/FileDB.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "pemmet/Logging.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PercentEncoder.h"
#include "platform/files/DescriptorIo.h"
#include "platform/files/NativePath.h"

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

// What the journal knows of one completed rule run, of a copy about to
// begin, of an output known by its identity, or of a rule part done.
struct JournalLine {
    enum class Kind { completed, copy, output, step };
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
    // Of a step, worked out at replay: where its last action left the item
    // below the root (empty outside it), and where the last action done
    // inside the root left it, with its identity then (empty when none did:
    // the first action left the run outside, and the rule runs again from
    // it, the notes of its copies keeping them from being made twice).
    QStringList leftSteps;
    QStringList inFolderSteps;
    QString inFolderID;
};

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
    } else if (fields.size() == 8 && fields[3] == "step") {
        parsed.kind = JournalLine::Kind::step;
        bool number = false;
        parsed.done = fields[4].toInt(&number);
        parsed.leftPath = field(fields, 5);
        parsed.leftID = field(fields, 6);
        parsed.ruleName = field(fields, 7);
        if (!number || parsed.done < 1 || !parsed.leftPath.startsWith(QLatin1Char('/')))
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
// the step left the item (a run that went on with it).
bool completes(const JournalLine& line, const JournalLine& note)
{
    return line.kind == JournalLine::Kind::completed && line.signature == note.signature
           && (line.steps == note.steps || (!note.leftSteps.isEmpty() && line.steps == note.leftSteps));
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
    if (journalPath_.isEmpty())
        return false;
    // A rule's runs share its signature: encoded once while it repeats.
    if (signature != journalSignature_ || journalEncodedSignature_.isEmpty()) {
        journalSignature_ = signature;
        journalEncodedSignature_ = fieldEncoder.encoded(signature);
    }
    const QByteArray& encodedSignature = journalEncodedSignature_;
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

bool ComVantorel_FerloFileDB::journalCopyDestination(const QString& itemPath, const QString& itemID,
                                                     const QString& signature, const QString& target)
{
    const qsizetype start = belowRootStart(itemPath);
    if (journalPath_.isEmpty() || start < 0 || !target.startsWith(QLatin1Char('/')))
        return false;
    // Four fields, the identity's empty when unknown.
    QByteArray line;
    appendLine(line, {QStringView(itemPath).mid(start), signature, itemID, target});
    return appendToJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalActionStep(const QString& itemPath, const QString& itemID,
                                                const QString& signature, const QString& ruleName, int done,
                                                const QString& leftPath, const QString& leftID)
{
    const qsizetype start = belowRootStart(itemPath);
    if (journalPath_.isEmpty() || start < 0 || done < 1 || !leftPath.startsWith(QLatin1Char('/')))
        return false;
    QByteArray line;
    appendLine(line, {QStringView(itemPath).mid(start), signature, itemID, u"step", QString::number(done), leftPath,
                      leftID, ruleName});
    return appendToJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalOutputs(const QString& itemPath, const QString& signature,
                                             const QStringList& paths, const QStringList& identities)
{
    const qsizetype start = belowRootStart(itemPath);
    if (journalPath_.isEmpty() || start < 0)
        return false;
    QByteArray lines;
    for (const QString& path : paths) {
        if (const qsizetype below = belowRootStart(path); below >= 0)
            appendLine(lines, {QStringView(path).mid(below), signature});
    }
    for (const QString& identity : identities)
        appendLine(lines, {QStringView(itemPath).mid(start), signature, identity, u"output", u""});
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
    QList<QByteArray> lines = data.split('\n');
    // What follows the last line break is empty, or a line cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        std::optional<JournalLine> parsed = parseLine(line);
        if (!parsed)
            continue;
        switch (parsed->kind) {
        case JournalLine::Kind::copy:
            copies.push_back(*std::move(parsed));
            continue;
        case JournalLine::Kind::output:
            noteOutputIdentity(parsed->itemID, parsed->signature);
            continue;
        case JournalLine::Kind::step: {
            if (const qsizetype below = belowRootStart(parsed->leftPath); below >= 0) {
                const QStringList left = parsed->leftPath.mid(below).split(QLatin1Char('/'), Qt::SkipEmptyParts);
                if (isRecordPath(left))
                    parsed->leftSteps = left;
            }
            parsed->inFolderSteps = parsed->leftSteps;
            parsed->inFolderID = parsed->leftID;
            // The later step of the same run stands for the earlier, which
            // still tells where the item was last left inside the folder.
            const auto earlier = std::find_if(parts.begin(), parts.end(), [&](const JournalLine& part) {
                return part.steps == parsed->steps && part.signature == parsed->signature;
            });
            if (earlier != parts.end()) {
                if (parsed->leftSteps.isEmpty()) {
                    parsed->inFolderSteps = earlier->inFolderSteps;
                    parsed->inFolderID = earlier->inFolderID;
                }
                parts.erase(earlier);
            }
            parts.push_back(*std::move(parsed));
            continue;
        }
        case JournalLine::Kind::completed:
            break;
        }
        std::erase_if(copies, [&](const JournalLine& note) { return completes(*parsed, note); });
        std::erase_if(parts, [&](const JournalLine& part) { return completes(*parsed, part); });
        if (replayLine(parsed->steps, parsed->signature, parsed->itemID))
            ++replayed;
    }
    int noted = 0;
    for (const JournalLine& note : copies)
        noted += replayCopyDestination(note.steps, note.signature, note.itemID, note.copyTarget) ? 1 : 0;
    for (const JournalLine& part : parts) {
        if (putProgress(part.leftSteps, part.leftID, part.signature, part.done, part.ruleName)
            || putProgress(part.inFolderSteps, part.inFolderID, part.signature, part.done, part.ruleName)) {
            ++replayed;
            continue;
        }
        // Left outside by its first action (a copy) with the item it began
        // with still there as it was: the rule runs again from its first action.
        const QString itemPath = rootPath_ + QLatin1Char('/') + part.steps.join(QLatin1Char('/'));
        if (part.inFolderSteps.isEmpty() && !part.itemID.isEmpty()
            && ComVantorel_FerloRuleEngine::fileIDForPath(itemPath) == part.itemID)
            continue;
        // Moved out of the folder, or gone: no walk meets the item to go on with it.
        logProgressNotRun(part.signature, cutRuleValue(part.done, part.ruleName), part.steps.join(QLatin1Char('/')),
                          QStringLiteral("which is no longer in %1 (%2)").arg(rootPath_, part.leftPath));
        if (replayLine(part.steps, part.signature, part.itemID))
            ++replayed;
    }
    if (replayed > 0 || noted > 0)
        isDirty_ = true;
    if (replayed > 0)
        PemmetLog(QStringLiteral("Recovered %1 completed actions for %2 from its journal.").arg(replayed).arg(rootPath_));
    if (noted > 0)
        PemmetLog(QStringLiteral("Recovered %1 copies begun for %2 from its journal.").arg(noted).arg(rootPath_));
    return replayed;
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
    // An item renamed since is found again through the map by its identity.
    if (present.isEmpty() && !itemID.isEmpty() && entry.value(Keys::fileID).toString() == itemID)
        updateFileMapEntry(mapTable_, itemID, steps.last());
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
    // Completed, by whichever way: nothing of it is left to go on with.
    clearProgress(entry, signature);
    return true;
}

bool ComVantorel_FerloFileDB::putProgress(const QStringList& left, const QString& leftID, const QString& signature,
                                          int done, const QString& ruleName)
{
    if (left.isEmpty())
        return false;
    const QString leftPath = rootPath_ + QLatin1Char('/') + left.join(QLatin1Char('/'));
    const QString present = ComVantorel_FerloRuleEngine::fileIDForPath(leftPath);
    if (!present.isEmpty() && !leftID.isEmpty() && present != leftID)
        return false;
    // Renamed since (its name free): the record at the name it was left
    // under, with its identity, is found again by the walk under the new one.
    if (present.isEmpty() && leftID.isEmpty())
        return false;
    const QString identity = present.isEmpty() ? leftID : present;
    Dictionary entry = replayedEntry(left, identity);
    if (entry.value(Keys::fileID).toString() != identity)
        entry.setValue(Keys::fileID, identity);
    updateFileMapEntry(mapTable_, identity, left.last());
    Dictionary progress = entry.value(Keys::actionsDone).toDictionary();
    if (!entry.value(Keys::actionsDone).isDictionary())
        entry.setValue(Keys::actionsDone, progress);
    progress.setValue(signature, cutRuleValue(done, ruleName));
    if (left.size() > 1)
        progressInSubfolders_.emplace_back(left, signature);
    return true;
}

int ComVantorel_FerloFileDB::dropProgressNotReached()
{
    int dropped = 0;
    for (const auto& [steps, signature] : std::exchange(progressInSubfolders_, {})) {
        Dictionary contents = contentsTable();
        Dictionary entry;
        for (const QString& step : steps) {
            const Value& found = contents.value(step);
            if (!found.isDictionary()) {
                entry = Dictionary();
                break;
            }
            entry = found.toDictionary();
            contents = entry.value(Keys::contents).toDictionary();
        }
        const Value stored = entry.value(Keys::actionsDone).toDictionary().value(signature);
        if (!clearProgress(entry, signature))
            continue;
        logProgressNotRun(signature, stored, rootPath_ + QLatin1Char('/') + steps.join(QLatin1Char('/')),
                          QStringLiteral("in a folder no rule enters"));
        isDirty_ = true;
        ++dropped;
    }
    return dropped;
}

Dictionary ComVantorel_FerloFileDB::replayedEntry(const QStringList& steps, const QString& itemID)
{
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
