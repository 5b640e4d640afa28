#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileDB;

// The processes a rule's action starts (a shell script), noted in the folder
// database's journal before each runs any of its program: a process the
// journal does not name never runs. A worker killed while a script runs
// (SIGKILL; a stop by SIGTERM ends the script with it) leaves the script
// running; the next run finds it in the journal and leaves the item alone
// until it has ended, and only then judges what the script did (see
// ComVantorel_FerloFileDB::replayJournal).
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

    // The action under way started the process `pid`, which waits to run
    // its program: notes it with its start time. False when it could not be
    // noted though the journal names this item: it must not run then.
    bool starting(qint64 pid);

    // Tests only: how long to stall before noting a process, as a loaded
    // machine may stall between starting a script and noting it.
    void setStallBeforeNoting(int milliseconds) { stallMs_ = milliseconds; }

private:
    ComVantorel_FerloFileDB* database_;
    QString itemPath_;
    QString signature_;
    int stallMs_ = 0;
};
