/*
 * Evaluates a rule on one sample file and gathers a record of the whole rule plus separate records
 * of its conditions or rows. Both entry points go through runWith and differ in the sampler they
 * pass: run waits its turn for the database, while runIfInstant first checks that only names are
 * compared and gives up when the snapshot is not ready. The sampler calls back with the file, and
 * evaluateOn fills the result there, while the database's lock is still held. What matching throws
 * ends up as error text in the result.
 */
#include "pane/editor/preview/SampleEvaluation.h"

#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/DirectComparison.h"
#include "pane/editor/preview/SampleDatabase.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"

namespace {

// The record of `condition` alone, as a rule of that one condition that
// needs it to hold gives it: the rule fills the record's fields the way the
// whole rule's evaluation does.
std::shared_ptr<ComVantorel_FerloRuleMatchRecord> evaluateCondition(const ComVantorel_FerloRule& rule,
                                                                   const platform::Value& condition,
                                                                   const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    // Works on a copy because the criteria and type are replaced below; the caller's rule goes on
    // to serve the next conditions. If the copy is not such a rule, the record goes back
    // unevaluated.
    const auto single = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule.copy());
    auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(single, file);
    if (!single)
        return record;
    single->setCriteria(platform::Array{condition});
    single->setPredicateType(1);
    try {
        // The answer is not needed here: matching fills the record, which shares the rule changed
        // above. After an exception the same record goes back with the error text, so one failing
        // condition does not stop the others.
        single->matchesObject(file, record);
    } catch (const std::exception& exception) {
        const auto* ferlo = dynamic_cast<const platform::FerloException*>(&exception);
        record->setErrorString(ferlo ? ferlo->reason() : QString::fromLocal8Bit(exception.what()));
    }
    return record;
}

// A rule of one condition that must hold is that condition on its own: the
// rule's record is its row's, and a second evaluation would only repeat it.
bool ruleIsItsOnlyRow(const ComVantorel_FerloSampleEvaluation::Request& request)
{
    // Row conditions must agree with the criteria: one criterion with two rows, one of them null,
    // answers false, since two entries are then due. A single null row also answers false, as its
    // entry has to be null.
    return request.rule->predicateType() == 1 && request.rule->criteria().count() == 1
        && (!request.rowConditions || (request.rowConditions->size() == 1 && request.rowConditions->front()));
}

// Whether `predicate` only compares texts read from the item's path with
// constants, on the item itself: what costs microseconds whatever the item.
bool comparesOnlyNames(const platform::Predicate& predicate)
{
    using Kind = platform::Predicate::Kind;
    if (predicate.predicateKind() == Kind::compound) {
        const auto* ours = dynamic_cast<const ComVantorel_FerloCompoundPredicate*>(&predicate);
        if (ours && ours->predicateTarget() != 0)
            return false;
        // The test goes down through nested compounds and one unsuitable or null part rejects the
        // whole. A compound with no parts passes.
        const std::vector<platform::PredicatePtr> parts = predicate.subpredicateList();
        return std::all_of(parts.begin(), parts.end(),
                           [](const platform::PredicatePtr& part) { return part && comparesOnlyNames(*part); });
    }
    const auto* comparison = dynamic_cast<const platform::ComparisonPredicate*>(&predicate);
    if (!comparison)
        return false;
    // A pattern (MATCHES, and LIKE's wildcards) can take its time limit.
    const auto type = comparison->predicateOperatorType();
    if (type == platform::ComparisonPredicate::Matches || type == platform::ComparisonPredicate::Like)
        return false;
    const std::optional<ComVantorel_FerloDirectComparison> direct = ComVantorel_FerloDirectComparison::plan(*comparison);
    return direct && direct->comparesText();
}

// Whether every condition of the rule and the rows of `request` is such a
// comparison of names.
bool readsOnlyNames(const ComVantorel_FerloSampleEvaluation::Request& request)
{
    if (!request.rule || request.rule->predicateTarget() != 0)
        return false;
    // Without a built predicate there is nothing to inspect, so the request counts as not instant.
    const ComVantorel_FerloCompoundPredicatePtr predicate = request.rule->cachedPredicate();
    if (!predicate || !comparesOnlyNames(*predicate))
        return false;
    if (!request.rowConditions)
        return true;
    // Null rows do not count against the request, as evaluateOn gives them a null record without
    // evaluating anything.
    return std::all_of(request.rowConditions->begin(), request.rowConditions->end(),
                       [](const platform::PredicatePtr& row) { return !row || comparesOnlyNames(*row); });
}

} // namespace

std::optional<ComVantorel_FerloSampleEvaluation::Result>
ComVantorel_FerloSampleEvaluation::runIfInstant(const Request& request)
{
    // A database made for this run alone would still be unread, so only a shared one can qualify.
    if (!request.database || !readsOnlyNames(request))
        return std::nullopt;
    return runWith(request, [](ComVantorel_FerloSampleDatabase& database, const QString& samplePath,
                               const auto& work, QString* error) {
        return database.withReadySample(samplePath, work, error);
    });
}

ComVantorel_FerloSampleEvaluation::Result ComVantorel_FerloSampleEvaluation::run(const Request& request)
{
    // The dereference relies on this sampler answering true: runWith gives none only when its
    // sampler answers false.
    return *runWith(request, [](ComVantorel_FerloSampleDatabase& database, const QString& samplePath,
                                const auto& work, QString* error) {
        database.withSample(samplePath, work, error);
        return true;
    });
}

std::optional<ComVantorel_FerloSampleEvaluation::Result>
ComVantorel_FerloSampleEvaluation::runWith(const Request& request, const Sampler& sampler)
{
    Result result;
    result.generation = request.generation;
    // Once true the answer sticks in the result, so a run that stopped early stays marked as such.
    const auto superseded = [&request, &result] {
        result.superseded = result.superseded || (request.superseded && request.superseded());
        return result.superseded;
    };
    if (!request.rule || superseded())
        return result;
    // A rule without conditions still goes through the sampler, because the result carries the
    // sample's file data even when nothing is evaluated.
    const bool testable
        = request.rule->cachedPredicate() && !request.rule->cachedPredicate()->subpredicates().empty();
    const std::shared_ptr<ComVantorel_FerloSampleDatabase> database
        = request.database ? request.database
                           : std::make_shared<ComVantorel_FerloSampleDatabase>(request.folderPath, request.databasePath);
    QString readError;
    // The callback captures locals by reference, which holds because both samplers run it before
    // they return. It gets a null file when the sample could not be read.
    const bool ran = sampler(
        *database, request.samplePath,
        [&](const std::shared_ptr<ComVantorel_FerloFileData>& file) {
            // Another run may have held the snapshot all this while.
            if (!file || superseded())
                return;
            result.sampleFile = file;
            if (testable)
                evaluateOn(request, file, result, superseded);
        },
        &readError);
    if (!ran)
        return std::nullopt;
    // A read failure counts as an error only where a record was due. For a rule without conditions
    // and a missing file, the result has neither record nor error, just a null sampleFile.
    if (testable && !result.record && !result.superseded && !readError.isEmpty())
        result.error = readError;
    return result;
}

void ComVantorel_FerloSampleEvaluation::evaluateOn(const Request& request,
                                                   const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                   Result& result, const std::function<bool()>& superseded)
{
    // Made before matching, so that a record exists to carry the error if matching throws.
    result.record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(request.rule, file);
    try {
        request.rule->matchesObject(file, result.record);
        result.error = result.record->errorString();
    } catch (const platform::FerloException& exception) {
        result.error = exception.reason();
    } catch (const std::exception& exception) {
        result.error = QString::fromLocal8Bit(exception.what());
    }
    // A thrown error is so far only in the result; the record needs it too, as it may also stand
    // for the rule's only row below.
    if (result.error && !result.record->errorString())
        result.record->setErrorString(result.error);
    if (ruleIsItsOnlyRow(request)) {
        result.conditionRecords.append(result.record);
        return;
    }
    if (!request.rowConditions) {
        for (const platform::Value& condition : request.rule->criteria()) {
            // Stopping here leaves the list short: superseded after the first of three conditions,
            // it holds one record, and result.superseded tells why.
            if (superseded())
                return;
            result.conditionRecords.append(evaluateCondition(*request.rule, condition, file));
        }
        return;
    }
    for (const platform::PredicatePtr& condition : *request.rowConditions) {
        if (superseded())
            return;
        // A null row still takes its place, so positions match the rows: conditions A, null, B
        // give record A, null, record B.
        result.conditionRecords.append(
            condition ? evaluateCondition(*request.rule, platform::Value(platform::ObjectPtr(condition)), file) : nullptr);
    }
}
