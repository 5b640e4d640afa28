// A line of a file database's journal as replay reads it: shared by the
// journal's reader (FileDBJournal.cpp) and the replay (FileDBReplay.cpp).
#pragma once

#include "model/engine/FileDB.h"

#include <QStringList>

// What the journal knows of one completed rule run, of a copy about to
// begin, of an output known by its identity, of a rule part done, of a
// process an action started, or of the rule a short key stands for.
struct ComVantorel_FerloFileDB::JournalLine {
    enum class Kind { completed, copy, output, step, process, rule, failed, left, record, carried };
    Kind kind = Kind::completed;
    QStringList steps;  // the item's path below the root
    QString signature;
    QString itemID;     // "" on lines of earlier versions
    QString copyTarget; // where a copy goes; of a step, the copy under way
    // Of a step: how many actions are done, where the last left the item
    // (an absolute path) and as what, and the rule's name.
    int done = 0;
    QString leftPath;
    QString leftID;
    // Of a step, and of a line telling that the actions of a rule (named so)
    // took the item away from its name.
    QString ruleName;
    // Of a step of this version: the left item's change time (the next
    // action began on it as it stood then) and what the actions done hand
    // the later ones; of a process line, or of the step it belongs to, the
    // process the action under way started. Of a rule line: its key (in
    // `itemID`) and how many actions it has.
    QString leftChange;
    platform::Dictionary handedValues;
    qint64 process = 0;
    quint64 processStart = 0;
    int actionCount = 0;
    // Of a step: a "failed" line of its run followed it, so the action it
    // began ended without being done, and the rule goes on from it.
    bool failed = false;
    // Of a step, worked out at replay: where its last action left the item
    // below the root (empty outside it), and where the last action done
    // inside the root left it, with its identity then (empty when none did:
    // the first action left the run outside, and the rule runs again from
    // it, the notes of its copies keeping them from being made twice).
    QStringList leftSteps;
    QStringList inFolderSteps;
    QString inFolderID;
    // Of a change the walk's lookup made to a record (see
    // ComVantorel_FerloRecordChanges): which, and the other name it names.
    ComVantorel_FerloRecordChanges::Change::Kind change = ComVantorel_FerloRecordChanges::Change::Kind::followed;
    QString otherName;
    // Of a "carried" line: what the record learned (see carryRecord).
    platform::Dictionary carried;
    // Where the line stands in the journal: replay applies what it learns in
    // that order.
    int index = 0;
};
