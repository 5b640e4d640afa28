/*
 * Keeps, inside an item's record, a list of the places where one rule has begun to put copies, and
 * answers which of them earlier runs left behind. A run's object takes its list of earlier places
 * once, at construction; note() then writes to the journal and the record without changing that
 * list, and claim() hides places from it. The static addToRecord and forget edit a record
 * directly, so they also work without a run's object.
 */
#include "model/engine/CopyDestinationNotes.h"

#include "model/engine/FileDB.h"

#include <utility>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

const QString& signatureKey() { return ComVantorel_FerloFileDB::Keys::ruleSignature; }
const QString& recordKey() { return ComVantorel_FerloFileDB::Keys::copyDestinations; }

// The places noted in `record` for the rule with `signature`, in the order noted.
QStringList notedFor(const Dictionary& record, const QString& signature)
{
    QStringList places;
    for (const Value& note : record.value(recordKey()).toArray()) {
        const Dictionary fields = note.toDictionary();
        const QString path = fields.value(ComVantorel_FerloCopyDestinationNotes::pathKey).toString();
        // One array holds the notes of all rules on the item, so the signature picks out this
        // rule's. An entry with an empty or relative path is passed over.
        if (fields.value(signatureKey()).toString() == signature && path.startsWith(QLatin1Char('/')))
            places << path;
    }
    return places;
}

} // namespace

// The last initializer reads the members record_ and signature_, as the parameters have been moved
// from by then. This needs both members declared before earlier_ in the class, since members are
// initialized in order of declaration.
ComVantorel_FerloCopyDestinationNotes::ComVantorel_FerloCopyDestinationNotes(ComVantorel_FerloFileDB* database,
                                                                             QString itemPath, QString itemID,
                                                                             QString signature, Dictionary record)
    : database_(database),
      itemPath_(std::move(itemPath)),
      itemID_(std::move(itemID)),
      signature_(std::move(signature)),
      record_(std::move(record)),
      earlier_(notedFor(record_, signature_))
{
}

std::shared_ptr<ComVantorel_FerloCopyDestinationNotes> ComVantorel_FerloCopyDestinationNotes::inRunDictionary(
    const Dictionary* runDictionary)
{
    if (!runDictionary)
        return nullptr;
    return runDictionary->value(runDictionaryKey).as<ComVantorel_FerloCopyDestinationNotes>();
}

bool ComVantorel_FerloCopyDestinationNotes::note(const QString& target)
{
    // The journal first: the record reaches the disk only with the
    // database, at the end of the pass.
    if (database_) {
        database_->journalCopyDestination(itemPath_, itemID_, signature_, target);
        // Checked before the record is touched, so a note the journal refused is not in the record
        // either.
        if (database_->journalFailed())
            return false;
    }
    // The answer is ignored on purpose: a target that is already noted is no failure, and the copy
    // may begin.
    addToRecord(record_, signature_, target);
    return true;
}

QStringList ComVantorel_FerloCopyDestinationNotes::earlier() const
{
    if (claimed_.isEmpty())
        return earlier_;
    // The order noted is kept. With "/a/x" and "/a/x 2" noted and "/a/x" claimed, "/a/x 2" is
    // left.
    QStringList left;
    for (const QString& place : earlier_)
        if (!claimed_.contains(place))
            left << place;
    return left;
}

// Affects this run's answers only. The note itself stays in the record until forget() drops it,
// and claiming a place twice changes nothing.
void ComVantorel_FerloCopyDestinationNotes::claim(const QString& target) { claimed_.insert(target); }

bool ComVantorel_FerloCopyDestinationNotes::addToRecord(Dictionary& record, const QString& signature,
                                                        const QString& target)
{
    if (notedFor(record, signature).contains(target))
        return false;
    const Value& stored = record.value(recordKey());
    Array notes = stored.isArray() ? stored.toArray() : Array();
    // A new array is stored first and appended to afterwards, and an existing one is appended to
    // in place. This relies on Array handles sharing their contents; with a detached copy the note
    // would have to be stored again after the append.
    if (!stored.isArray())
        record.setValue(recordKey(), notes);
    notes.append(Dictionary{{signatureKey(), signature}, {pathKey, target}});
    return true;
}

bool ComVantorel_FerloCopyDestinationNotes::forget(Dictionary& record, const QString& signature)
{
    const Value& stored = record.value(recordKey());
    if (stored.isNull())
        return false;
    const Array notes = stored.toArray();
    Array kept;
    for (const Value& note : notes)
        if (note.toDictionary().value(signatureKey()).toString() != signature)
            kept.append(note);
    // Nothing was dropped, so the record need not be written. A stored value that is not an array
    // does not leave here, whatever the counts, and is removed or replaced below.
    if (stored.isArray() && kept.count() == notes.count())
        return false;
    // The key goes with its last note, so a record whose rules have all completed looks like one
    // that never had notes. Notes of other rules are kept: forgetting A in A, A, B leaves B.
    if (kept.isEmpty())
        record.remove(recordKey());
    else
        record.setValue(recordKey(), kept);
    return true;
}
