#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ComVantorel_FerloRuleMatchRecord;

// What the folder preview shows of one file once the rules ran on it. Made
// on an evaluation thread from copies, then handed to the main thread whole:
// nothing in it is shared with the thread that made it.
struct ComVantorel_FerloFolderPreviewResult {
    enum class RuleState { notEvaluated, notMatched, matched, failed };

    QString path;
    // One state per rule of the set, in rule order.
    QList<RuleState> ruleStates;
    // The names of the rules that match now, in rule order.
    QStringList matchedRules;
    // An error met while evaluating this file (the last one wins).
    QString errorString;
    // The worker's last error of the file and when it happened (invalid when unknown).
    QString lastErrorText;
    QDateTime lastErrorTime;
    // When a rule last matched the file, as the worker stored it.
    QDateTime dateMatched;
    // The file's tags and colour label index (0: none), shown beside its name.
    QStringList tags;
    int labelColor = 0;
    // A folder that a matching rule with a recursive action descends into.
    bool descends = false;
    // The evaluation's records, one per rule, for the file info panel.
    std::vector<std::shared_ptr<ComVantorel_FerloRuleMatchRecord>> records;

    // The row's error text: the evaluation's error, else the worker's,
    // prefixed with its time when known.
    QString displayError() const;
};
