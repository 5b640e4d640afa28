#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class ComVantorel_FerloFileDB;

// Where the copies of one rule run on one item go, noted before each copy
// begins. A worker killed after a copy carries its name and before the
// rule's run is journaled as done would otherwise copy again at its next
// run, and the destination would hold the copy twice ("x" and "x 2"). A copy
// action asks for the places that earlier runs of the same rule on the same
// item noted (earlier()): one holding the item's contents is the copy made,
// and the action takes it (claim()) instead of copying again. A place
// holding anything else is no such copy: the copy runs again and keeps both.
//
// The worker gives each rule run one object in its run dictionary, under
// runDictionaryKey. A note is appended to the folder database's journal,
// which puts it back into the record when a kill left it there (see
// ComVantorel_FerloFileDB::replayJournal), and kept in the item's record
// until the rule completes on the item (forget()): a retry after a later
// action of the same rule failed finds it as well.
//
// Record format: "Copy Destinations", an array of dictionaries
// {"Rule Signature": the rule's signature, "Path": the copy's absolute path}.
// A record without it (as every earlier version wrote them) holds no notes.
//
// One thread: the worker's.
class ComVantorel_FerloCopyDestinationNotes final : public platform::Object {
public:
    static inline const QString runDictionaryKey = QStringLiteral("Copy Destinations");
    static inline const QString pathKey = QStringLiteral("Path");

    // The notes of the rule with `signature` on the item that was at
    // `itemPath` with identity `itemID` ("" when unknown) before the rule's
    // actions ran. `database` (none: nothing is journaled) outlives the object.
    ComVantorel_FerloCopyDestinationNotes(ComVantorel_FerloFileDB* database, QString itemPath, QString itemID,
                                          QString signature, platform::Dictionary record);

    // The notes a run dictionary carries; none when its caller gave none.
    static std::shared_ptr<ComVantorel_FerloCopyDestinationNotes> inRunDictionary(
        const platform::Dictionary* runDictionary);

    QString className() const override { return QStringLiteral("ComVantorel_FerloCopyDestinationNotes"); }

    // The item is about to be copied to `target`: noted in the journal and
    // the record before the copy changes anything. False when the journal
    // could not take the note (a full disk): the copy is not to begin, as a
    // kill after it would leave it to be made again.
    bool note(const QString& target);
    // The places that runs before this one noted, as the record held them
    // when this run began, less those this run claimed.
    QStringList earlier() const;
    // `target`, one of earlier(), holds the copy this run would make.
    void claim(const QString& target);

    // Adds the note of `target` for the rule with `signature` to `record`
    // (once); answers whether the record changed.
    static bool addToRecord(platform::Dictionary& record, const QString& signature, const QString& target);
    // Drops the notes of the rule with `signature` from `record` (the rule
    // completed on the item); answers whether the record changed.
    static bool forget(platform::Dictionary& record, const QString& signature);

private:
    ComVantorel_FerloFileDB* database_;
    QString itemPath_;
    QString itemID_;
    QString signature_;
    platform::Dictionary record_;
    QStringList earlier_;
    QSet<QString> claimed_;
};
