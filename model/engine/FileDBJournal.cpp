// The journal of completed actions of a file database (see FileDB.h).

#include "model/engine/FileDB.h"
#include "model/engine/FileDBJournalLine.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "model/files/FolderFacts.h"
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
#include <array>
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

using Change = ComVantorel_FerloRecordChanges::Change;

constexpr std::array<std::pair<Change::Kind, QStringView>, 4> recordChangeWords{{
    {Change::Kind::followed, u"followed"},
    {Change::Kind::given, u"given"},
    {Change::Kind::fresh, u"fresh"},
    {Change::Kind::learned, u"learned"},
}};

QStringView recordChangeWord(Change::Kind kind)
{
    for (const auto& [known, word] : recordChangeWords) {
        if (known == kind)
            return word;
    }
    return {};
}

std::optional<Change::Kind> recordChangeKind(QStringView word)
{
    for (const auto& [kind, known] : recordChangeWords) {
        if (known == word)
            return kind;
    }
    return std::nullopt;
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
    } else if (fields.size() == 5 && fields[3] == "record") {
        const std::optional<Change::Kind> kind = recordChangeKind(parsed.signature);
        if (!kind || parsed.itemID.isEmpty())
            return std::nullopt;
        parsed.kind = JournalLine::Kind::record;
        parsed.change = *kind;
        parsed.signature.clear();
        parsed.otherName = field(fields, 4);
        if ((*kind == Change::Kind::followed || *kind == Change::Kind::learned)
            && (parsed.otherName.isEmpty() || parsed.otherName.contains(QLatin1Char('/'))))
            return std::nullopt;
    } else if (fields.size() == 5 && fields[3] == "carried") {
        parsed.kind = JournalLine::Kind::carried;
        parsed.carried = decodedValues(fields[4]);
        if (parsed.carried.isEmpty())
            return std::nullopt;
    } else if (fields.size() == 5 && fields[3] == "left") {
        parsed.kind = JournalLine::Kind::left;
        parsed.ruleName = field(fields, 4);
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

ComVantorel_FerloFileDB::~ComVantorel_FerloFileDB()
{
    if (const std::shared_ptr<ComVantorel_FerloFolderFacts> facts = journaledFacts_.lock())
        facts->setRecordChanges(nullptr);
    closeJournal();
}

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
        journalFailed_ = true;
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

bool ComVantorel_FerloFileDB::journalsItem(const QString& itemPath) const
{
    return !journalPath_.isEmpty() && belowRootStart(itemPath) >= 0;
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

bool ComVantorel_FerloFileDB::journalItemLine(const QString& itemPath, QStringView second, const QString& itemID,
                                              QStringView kind, QStringView last)
{
    const qsizetype start = belowRootStart(itemPath);
    if (journalPath_.isEmpty() || start < 0)
        return false;
    QByteArray line;
    appendLine(line, {QStringView(itemPath).mid(start), second, itemID, kind, last});
    return queueInJournal(line.constData(), line.size());
}

bool ComVantorel_FerloFileDB::journalNameLeft(const QString& itemPath, const QString& itemID, const QString& movedBy)
{
    return journalItemLine(itemPath, u"-", itemID, u"left", movedBy);
}

void ComVantorel_FerloFileDB::carryRecordAt(const QString& itemPath, const QString& itemID, Dictionary& record,
                                            const Dictionary& carried)
{
    if (carried.isEmpty())
        return;
    // One that cannot be written fails the journal, and with it every
    // action after; the record takes it all the same.
    if (journalsItem(itemPath))
        journalItemLine(itemPath, u"-", itemID, u"carried", QString::fromLatin1(encodedValues(carried)));
    carryRecord(record, carried);
    isDirty_ = true;
}

void ComVantorel_FerloFileDB::recordChanged(const Change& change)
{
    // A line that cannot be written fails the journal, and with it every
    // action after: the walk itself goes on.
    if (!change.itemID.isEmpty())
        journalItemLine(childPath(change.directory, change.name), recordChangeWord(change.kind), change.itemID,
                        u"record", change.otherName);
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
    return lines.isEmpty() || queueInJournal(lines.constData(), lines.size());
}

bool ComVantorel_FerloFileDB::queueInJournal(const char* bytes, qsizetype size)
{
    if (journalFailed_)
        return false;
    journalQueued_.append(bytes, size);
    return journalQueued_.size() < journalQueueBound || appendToJournal(nullptr, 0);
}

bool ComVantorel_FerloFileDB::appendToJournal(const char* bytes, qsizetype size)
{
    if (journalQueued_.isEmpty())
        return writeToJournal(bytes, size);
    // The lines queued before go first, in the same write.
    QByteArray lines = std::exchange(journalQueued_, {});
    lines.append(bytes, size);
    return writeToJournal(lines.constData(), lines.size());
}

bool ComVantorel_FerloFileDB::writeToJournal(const char* bytes, qsizetype size)
{
    // After a failure, a line that made it would follow a gap: the replay
    // would take the lines after it for all there is.
    if (journalFailed_)
        return false;
    const int fd = journalDescriptor();
    if (fd < 0)
        return false;
    const off_t before = ::lseek(fd, 0, SEEK_END);
    bool written = platform::DescriptorIo::writeAll(fd, bytes, size);
    int writeError = written ? 0 : errno;
    journalUnsynced_ = true;
    const auto now = std::chrono::steady_clock::now();
    if (written && now - journalSynced_ >= journalSyncInterval) {
        written = ::fdatasync(fd) == 0;
        writeError = written ? 0 : errno;
        journalSynced_ = now;
        journalUnsynced_ = false;
    }
    if (!written) {
        // A part of the line that went in (a disk full in its middle) would
        // join the next line written after room is made.
        if (before >= 0 && ::ftruncate(fd, before) != 0)
            PemmetLog(QStringLiteral("Could not take the line cut short off the journal %1.").arg(journalPath_));
        PemmetLog(QStringLiteral("Could not write the journal %1: %2")
                      .arg(journalPath_, QString::fromLocal8Bit(std::strerror(writeError))));
        journalFailed_ = true;
    }
    return written;
}

void ComVantorel_FerloFileDB::closeJournal()
{
    // Lines still queued are written before the journal is let go.
    if (!journalQueued_.isEmpty())
        appendToJournal(nullptr, 0);
    if (journal_.isValid() && journalUnsynced_ && ::fdatasync(journal_.get()) != 0) {
        PemmetLog(QStringLiteral("Could not write the journal %1.").arg(journalPath_));
        journalFailed_ = true;
    }
    journalUnsynced_ = false;
    journal_.reset();
}

void ComVantorel_FerloFileDB::removeJournal()
{
    // What they tell is in the database file too.
    journalQueued_.clear();
    journalUnsynced_ = false;
    journal_.reset();
    if (!journalPath_.isEmpty())
        QFile::remove(journalPath_);
}


std::vector<ComVantorel_FerloFileDB::JournalLine> ComVantorel_FerloFileDB::readJournalLines() const
{
    std::vector<JournalLine> read;
    if (journalPath_.isEmpty())
        return read;
    QByteArray data;
    platform::Error error;
    if (!platform::AtomicFile::read(journalPath_, maxFileBytes, &data, &error))
        return read;
    // What the rules' keys stand for: their declarations come first.
    QHash<QString, JournalLine> rules;
    QList<QByteArray> lines = data.split('\n');
    // What follows the last line break is empty, or a line cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        std::optional<JournalLine> parsed = parseLine(line);
        if (!parsed)
            continue;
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
        parsed->index = int(read.size());
        read.push_back(*std::move(parsed));
    }
    return read;
}
