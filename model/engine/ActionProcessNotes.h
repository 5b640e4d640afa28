#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileDB;

// The processes a rule's action starts (a shell script), noted in the folder
// database's journal as each starts. A worker killed while a script runs
// leaves the script running; the next run finds it in the journal and leaves
// the item alone until it has ended, and only then judges what the script
// did (see ComVantorel_FerloFileDB::replayJournal).
//
// The worker gives each rule run one object in its run dictionary, under
// runDictionaryKey; an action that starts a process asks for it there.
//
// One thread: the worker's.
class ComVantorel_FerloActionProcessNotes final : public platform::Object {
public:
    static inline const QString runDictionaryKey = QStringLiteral("Action Processes");

    // The notes of the rule with `signature` run on the item that was at
    // `itemPath` before its actions ran. `database` outlives the object.
    ComVantorel_FerloActionProcessNotes(ComVantorel_FerloFileDB* database, QString itemPath, QString signature);

    // The notes a run dictionary carries; none when its caller gave none.
    static std::shared_ptr<ComVantorel_FerloActionProcessNotes> inRunDictionary(
        const platform::Dictionary* runDictionary);

    QString className() const override { return QStringLiteral("ComVantorel_FerloActionProcessNotes"); }

    // The action under way started the process `pid`, running now.
    void started(qint64 pid);

private:
    ComVantorel_FerloFileDB* database_;
    QString itemPath_;
    QString signature_;
};
