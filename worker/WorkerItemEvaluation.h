#pragma once

// The state one item's evaluation keeps while it goes through the rules and
// runs a rule's actions, shared by the files that implement the evaluation
// (WorkerFileEvaluation.cpp, WorkerRuleProgress.cpp); not used elsewhere.

#include "worker/WorkerRun.h"

#include "model/engine/FileDB.h"
#include "model/rules/DirectComparison.h"
#include "platform/core/Value.h"
#include "platform/files/FileIdentity.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What an item's record said of its last error before a rule's actions ran.
struct ComVantorel_FerloWorkerRun::ErrorText {
    platform::Value message;
    platform::Value error;

    static ErrorText of(const platform::Dictionary& record)
    {
        return {record.value(ComVantorel_FerloFileDB::Keys::lastErrorMessage),
                record.value(ComVantorel_FerloFileDB::Keys::lastError)};
    }
};

// What the steps of one item's evaluation share while the item goes
// through the rules: the signatures it had and gets, the earliest time a
// rule that did not match may match, whether any asks for polling, and
// what the rules read of the item.
struct ComVantorel_FerloWorkerRun::ItemEvaluation {
    ItemEvaluation(const FilePtr& file, platform::Dictionary& record, platform::Dictionary& context,
                   bool countsAsForced, bool* recurse);

    const FilePtr& file;
    platform::Dictionary& record;
    platform::Dictionary& context;
    const bool countsAsForced;
    bool* recurse;

    const QStringList oldSignatures;
    // Whether the record held progress of rules a kill or a failure cut
    // (asked once, not at every rule that does not match).
    const bool heldProgress;
    QStringList newSignatures;
    double earliest = pemmetMaxTimeInterval;
    bool anyPoll = false;
    bool matchedAny = false;
    // The signatures of the rules whose actions ran in this evaluation (or
    // whose progress waits for its retry), and how many of the rules it
    // went through, in order.
    QStringList ranRules;
    std::size_t rulesReached = 0;
    // What direct answers read of the item, kept from rule to rule while
    // nothing else runs on it.
    ComVantorel_FerloDirectComparison::Reads reads;
    bool readsHold = true;
    const platform::Value* lastEvaluated = nullptr;

    // Named in log lines and errors only: made when first needed, which is
    // before any action runs (an action may rename the item).
    const QString& name()
    {
        if (!knownName)
            knownName = file->displayName();
        return *knownName;
    }

    // "Current Rule" in the pass's context names the rule being evaluated,
    // for what reads it: conditions' scripts, tokens and proxies, actions,
    // value caches. A rule answered by its direct comparisons reads nothing
    // of the context, so a rule is named only before anything else runs for
    // it (another kind of evaluation, an error, actions), and, the item done,
    // the context names the last rule evaluated: as if each had been named
    // in turn, without a write per rule and item.
    void nameRule(const platform::Value& rule)
    {
        if (named == &rule)
            return;
        // The context still names the rule the last item ended with.
        const platform::Value& current =
            named ? platform::Value() : context.value(ComVantorel_FerloFileData::ContextKeys::currentRule);
        if (!(current.isObject() && rule.isObject() && current.toObject() == rule.toObject()))
            context.setValue(ComVantorel_FerloFileData::ContextKeys::currentRule, rule);
        named = &rule;
    }

private:
    std::optional<QString> knownName;
    const platform::Value* named = nullptr;
};

// One matched rule's actions as they ran: the item as the journal names
// it, the run's dictionary, and what the record said of errors before.
struct ComVantorel_FerloWorkerRun::ActionRun {
    QString itemPath;
    QString itemID;
    platform::Dictionary runDictionary;
    ErrorText errorBefore;
    bool succeeded = false;
    // The first action this run runs (more than 0 when it goes on after a kill).
    int firstAction = 0;
    // How many of the rule's actions are done, those before firstAction
    // included (as far as the run got when it failed).
    int done = 0;
    // Only the actions that always run ran (a Continue of a rule done on
    // the item): nothing of the rule's own run completed.
    bool alwaysRunOnly = false;
    // How many of the run dictionary's created paths and output identities
    // the journal has.
    qsizetype journaledPaths = 0;
    qsizetype journaledIdentities = 0;
    // Where an action but the last left the item, elsewhere than it began,
    // with its identity then. The item a rename left before a copy (which
    // leaves the data object on the copy) is the rule's output as much as
    // the copy: else the walk meets it as new, and renames and copies it
    // again at every pass.
    std::vector<std::pair<QString, platform::FileIdentity>> itemsLeft;
    // Those of them that still stood there when the rule completed.
    QStringList claimedLeft;
};
