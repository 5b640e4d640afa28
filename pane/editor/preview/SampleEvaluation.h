#pragma once

#include "model/rules/Rule.h"
#include "model/rules/RuleMatchRecord.h"

#include <QList>

#include <functional>
#include <QString>

#include <memory>
#include <optional>

// One evaluation of the rule being edited against the sample file, made to
// run on a pool thread: everything it touches is its own or taken in turn.
// The rule is a deep copy taken on the main thread; the sample's file data
// comes from the sheet's snapshot of the folder's database
// (ComVantorel_FerloSampleDatabase), read again only when the worker wrote
// it. Nothing is saved. A run whose request was superseded by then stops
// before its next evaluation and gives a result nobody shows. A condition that raises (a script past its time limit, an
// unreadable file) gives a result with the error text; nothing throws.
// Script conditions run here under the script time limit in force
// (ComVantorel_FerloScriptConditionEnvironment), never through the helper.
class ComVantorel_FerloSampleDatabase;

class ComVantorel_FerloSampleEvaluation {
public:
    struct Request {
        quint64 generation = 0;
        ComVantorel_FerloRulePtr rule; // a deep copy no other thread holds
        QString folderPath;            // the watched folder, symbolic links resolved
        QString databasePath;          // the folder's database file; may be missing
        QString samplePath;            // the previewed item inside the folder
        // The rows' conditions (ComVantorel_FerloSheetPreviewHost::
        // previewConditionCopies); none given: the rule's top-level ones.
        std::optional<QList<platform::PredicatePtr>> rowConditions;
        // The sheet's snapshot of the database; none: one read for this run.
        std::shared_ptr<ComVantorel_FerloSampleDatabase> database;
        // True once a later request made this one pointless; unset: never.
        std::function<bool()> superseded;
    };
    struct Result {
        quint64 generation = 0;
        // The whole rule's record; null when the rule has no conditions to test.
        std::shared_ptr<ComVantorel_FerloRuleMatchRecord> record;
        std::optional<QString> error;
        // One record per row condition (else per top-level condition, in
        // the rule's order), each condition evaluated on its own as its row
        // shows it (a record with the error text when it raised); null for
        // a null row condition.
        QList<std::shared_ptr<ComVantorel_FerloRuleMatchRecord>> conditionRecords;
        // The sample's file data as the run read it (a copy of its own), also
        // for a rule without conditions: an incomplete row still shows the
        // sample's value of its attribute. Null when it could not be read.
        std::shared_ptr<ComVantorel_FerloFileData> sampleFile;
        // The run stopped early because its request was superseded.
        bool superseded = false;
        bool matches() const { return record && record->doesMatch(); }
    };

    ComVantorel_FerloSampleEvaluation() = delete;
    static Result run(const Request& request);
    // The run of `request`, made here and now, when it costs about as little
    // as handing it to another thread would: every condition of the rule and
    // the rows compares the item's name, display name or extension with a
    // constant, on the item itself (no sub-files or siblings, no pattern that
    // could run long), and the snapshot is read, current and free. None,
    // having run nothing, otherwise.
    static std::optional<Result> runIfInstant(const Request& request);

private:
    using Sampler = std::function<bool(ComVantorel_FerloSampleDatabase& database, const QString& samplePath,
                                       const std::function<void(const std::shared_ptr<ComVantorel_FerloFileData>&)>& work,
                                       QString* error)>;
    static std::optional<Result> runWith(const Request& request, const Sampler& sampler);
    static void evaluateOn(const Request& request, const std::shared_ptr<ComVantorel_FerloFileData>& file,
                           Result& result, const std::function<bool()>& superseded);
};
