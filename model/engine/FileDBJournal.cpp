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

// What the journal knows of one completed rule run, or of a copy about to begin.
struct JournalLine {
    QStringList steps;  // the item's path below the root
    QString signature;
    QString itemID;     // "" on lines of earlier versions
    QString copyTarget; // where a copy goes; "" on the lines of completed runs
};

std::optional<JournalLine> parseLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 2 || fields.size() > 4 || fields[1].isEmpty())
        return std::nullopt;
    JournalLine parsed;
    parsed.steps = QUrl::fromPercentEncoding(fields[0]).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parsed.signature = QUrl::fromPercentEncoding(fields[1]);
    if (fields.size() >= 3)
        parsed.itemID = QUrl::fromPercentEncoding(fields[2]);
    if (fields.size() == 4) {
        parsed.copyTarget = QUrl::fromPercentEncoding(fields[3]);
        if (!parsed.copyTarget.startsWith(QLatin1Char('/')))
            return std::nullopt;
    }
    if (parsed.steps.isEmpty() || parsed.steps.contains(QStringLiteral("..")) || parsed.steps.contains(QStringLiteral(".")))
        return std::nullopt;
    return parsed;
}

// Whether `line` tells that the run `note` belongs to completed.
bool completes(const JournalLine& line, const JournalLine& note)
{
    return line.copyTarget.isEmpty() && line.steps == note.steps && line.signature == note.signature;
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
    // One per copy, beside a copy's own cost: built plainly. Four fields,
    // the identity's empty when unknown.
    QByteArray line = fieldEncoder.encoded(QStringView(itemPath).mid(start));
    line += '\t';
    line += fieldEncoder.encoded(signature);
    line += '\t';
    line += fieldEncoder.encoded(itemID);
    line += '\t';
    line += fieldEncoder.encoded(target);
    line += '\n';
    return appendToJournal(line.constData(), line.size());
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
    // Notes of copies whose runs the journal does not show completed.
    std::vector<JournalLine> copies;
    QList<QByteArray> lines = data.split('\n');
    // What follows the last line break is empty, or a line cut short by a kill.
    lines.removeLast();
    for (const QByteArray& line : lines) {
        std::optional<JournalLine> parsed = parseLine(line);
        if (!parsed)
            continue;
        if (!parsed->copyTarget.isEmpty()) {
            copies.push_back(*std::move(parsed));
            continue;
        }
        std::erase_if(copies, [&](const JournalLine& note) { return completes(*parsed, note); });
        if (replayLine(parsed->steps, parsed->signature, parsed->itemID))
            ++replayed;
    }
    int noted = 0;
    for (const JournalLine& note : copies)
        noted += replayCopyDestination(note.steps, note.signature, note.itemID, note.copyTarget) ? 1 : 0;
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
    platform::Array signatures = entry.value(Keys::ruleSignature).toArray();
    if (!entry.value(Keys::ruleSignature).isArray())
        entry.setValue(Keys::ruleSignature, signatures);
    if (!signatures.contains(signature))
        signatures.append(signature);
    entry.remove(Keys::actionsFailed);
    return true;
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
