/*
 * Runs rules against files on a private thread pool and hands the results back on the evaluator's
 * own thread. evaluateOwned() cuts a request into batches, and runBatch() evaluates one batch and
 * posts a single queued call that lowers the pending count and emits resultsReady. The generation
 * is noted when a request is queued and compared when its batch starts, before each file and on
 * delivery, so raising it makes older work stale. pending_ and requests_ are plain integers that
 * pool threads never touch, so requests have to be made on the evaluator's thread.
 */
#include "pane/preview/FolderPreviewEvaluator.h"

#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/String.h"
#include "model/rules/RuleMatchRecord.h"
#include "platform/core/FerloException.h"

#include <QDateTime>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>

using Evaluator = ComVantorel_FerloFolderPreviewEvaluator;
using Result = ComVantorel_FerloFolderPreviewResult;
using FileData = ComVantorel_FerloFileData;
using Keys = FileData::ContextKeys;

namespace {

QDateTime toDateTime(const FileData::DatePtr& date)
{
    // A missing date and the null date both become an invalid QDateTime, which the model tests
    // with isValid() before it shows a date.
    if (!date || date->isNullDate())
        return {};
    // Seconds become milliseconds: 1.5 gives 1500, and what is finer than a millisecond is cut
    // off.
    return QDateTime::fromMSecsSinceEpoch(qint64(date->dateValue().toUnixTime() * 1000.0));
}

// Evaluation failures arrive as the model's named exceptions; anything else
// is kept too, so one bad rule never ends the batch.
QString evaluateOneRule(ComVantorel_FerloRule& rule, const std::shared_ptr<FileData>& file,
                        const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record, bool* matched)
{
    try {
        *matched = rule.matchesObject(file, record);
        return {};
    } catch (const platform::FerloException& exception) {
        // evaluateFile() takes an empty string for success, so an exception without a reason
        // reports its name instead.
        return exception.reason().isEmpty() ? exception.name() : exception.reason();
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    }
}

// Read here, off the main thread: each is a system call per file. Tags or
// a label that cannot be read are not shown; they are not the file's error.
void readAnnotations(const std::shared_ptr<FileData>& file, Result& result)
{
    // The tags are stored before the label is read, so they stay when only the label fails.
    try {
        result.tags = file->plainTags();
        result.labelColor = int(file->labelColor());
    } catch (const platform::FerloException&) {
    }
}

void readWorkerRecord(const std::shared_ptr<FileData>& file, Result& result)
{
    result.dateMatched = toDateTime(file->dateMatched());
    result.lastErrorTime = toDateTime(file->lastErrorTime());
    // The error object's description comes first; the stored message is used only when there is no
    // such object or its description is empty.
    if (const auto error = file->lastError(); error && !error->description.isEmpty())
        result.lastErrorText = error->description;
    else if (const auto message = file->lastErrorMessage())
        result.lastErrorText = message->stringValue();
}

} // namespace

Evaluator::ComVantorel_FerloFolderPreviewEvaluator(std::vector<ComVantorel_FerloRulePtr> rules,
                                                   QString watchedDirectory, QObject* parent)
    : QObject(parent), watchedDirectory_(std::move(watchedDirectory))
{
    rules_ = copiesOf(rules);
    // Half the cores at a lower priority: the window's own thread must
    // always find a core free, or the user feels every batch.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    pool_.setThreadPriority(QThread::LowPriority);
}

Evaluator::~ComVantorel_FerloFolderPreviewEvaluator()
{
    // The order matters: the new generation makes running batches stop before their next file,
    // clear() removes those not started, and the wait keeps rules_ and its mutex alive until the
    // last batch has left them.
    ++generation_;
    pool_.clear();
    pool_.waitForDone();
}

platform::Dictionary Evaluator::previewContext(const QString& watchedDirectory)
{
    platform::Dictionary context;
    context.setValue(Keys::watchedDirectory, watchedDirectory);
    // Taken once per batch, so its files are all judged against the same moment. Dividing by
    // 1000.0 keeps the fraction of a second.
    context.setValue(Keys::processTime, platform::Date::fromUnixTime(QDateTime::currentMSecsSinceEpoch() / 1000.0));
    context.setValue(Keys::textContentQueryCache, platform::Dictionary());
    context.setValue(Keys::previewMode, true);
    return context;
}

std::vector<ComVantorel_FerloRulePtr> Evaluator::copiesOf(const std::vector<ComVantorel_FerloRulePtr>& rules)
{
    std::vector<ComVantorel_FerloRulePtr> copies;
    copies.reserve(rules.size());
    for (const auto& rule : rules) {
        // If the copy is not a rule, the original takes its place, so the list keeps its length
        // and order, on which evaluateFile() depends when a match stops the later rules.
        auto copy = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->copy());
        copies.push_back(copy ? copy : rule);
    }
    return copies;
}

void Evaluator::evaluate(const std::vector<Job>& jobs)
{
    std::vector<Job> copies;
    copies.reserve(jobs.size());
    for (const Job& job : jobs)
        copies.push_back({job.path, job.record ? std::optional(job.record->deepCopy()) : std::nullopt});
    evaluateOwned(std::move(copies));
}

void Evaluator::evaluateOwned(std::vector<Job> jobs)
{
    // Read once, so that all batches of this request carry the same generation.
    const quint64 generation = generation_.load();
    const int priority = ++requests_;
    // 70 jobs make batches of 32, 32 and 6. An empty list queues nothing and leaves pending_ as it
    // was.
    for (std::size_t start = 0; start < jobs.size(); start += batchSize) {
        const auto end = std::min(jobs.size(), start + batchSize);
        // The jobs are moved out of the vector, records included; each element belongs to one
        // batch only and is not read here again.
        std::vector<Job> batch(std::make_move_iterator(jobs.begin() + qsizetype(start)),
                               std::make_move_iterator(jobs.begin() + qsizetype(end)));
        ++pending_;
        // Later requests are what the user looks at now: they go first.
        pool_.start([this, batch = std::move(batch), generation]() mutable { runBatch(std::move(batch), generation); },
                    priority);
    }
}

void Evaluator::runBatch(std::vector<Job> jobs, quint64 generation)
{
    // A stale batch must still post its decrement, or pendingBatches() would never return to zero.
    if (generation != generation_.load()) {
        QMetaObject::invokeMethod(this, [this] { --pending_; }, Qt::QueuedConnection);
        return;
    }
    // The lock covers only the copying; evaluation runs without it, so a slow rule does not hold
    // up the other batches.
    std::vector<ComVantorel_FerloRulePtr> rules;
    {
        // The evaluator's own copies are read by one batch at a time.
        const std::lock_guard lock(rulesMutex_);
        rules = copiesOf(rules_);
    }
    QList<std::shared_ptr<Result>> results;
    const platform::Dictionary context = previewContext(watchedDirectory_);
    for (const Job& job : jobs) {
        if (generation != generation_.load())
            break;
        const auto file = FileData::fileDataWithPath(job.path);
        file->setFerloAttributes(job.record ? *job.record : platform::Dictionary());
        file->setExecutionContext(context);
        results.append(std::make_shared<Result>(evaluateFile(rules, file)));
    }
    // Posted even when the batch stopped before its first file and has no results, since this is
    // where pending_ goes down.
    QMetaObject::invokeMethod(this, [this, results = std::move(results), generation] {
        --pending_;
        // A batch's results are whole files: a reset in between drops them all.
        if (generation == generation_.load() && !results.isEmpty())
            emit resultsReady(results);
    }, Qt::QueuedConnection);
}

void Evaluator::reset()
{
    // Queued batches still run, find their generation old and report
    // nothing, so the pending count stays exact.
    ++generation_;
}

void Evaluator::waitForIdle()
{
    // Only the pool is idle afterwards: pendingBatches() can still be above zero until the event
    // loop has run the queued calls.
    pool_.waitForDone();
}

Result Evaluator::evaluateFile(const std::vector<ComVantorel_FerloRulePtr>& rules, const std::shared_ptr<FileData>& file)
{
    Result result;
    result.path = file->path();
    bool stopped = false;
    bool anyRecursive = false;
    for (const auto& rule : rules) {
        // Every rule gets a record and a state, even when it is inactive or comes after the stop,
        // so both lists have the same indexes as `rules`. If the first of two active rules matches
        // without continuation, the states are matched and notEvaluated.
        auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(rule, file);
        result.records.push_back(record);
        auto state = Result::RuleState::notEvaluated;
        if (!stopped && rule->isActive()) {
            // Set before the rule is matched, so that the context names the rule being evaluated.
            if (auto context = file->executionContext())
                context->setValue(Keys::currentRule, platform::Value(platform::ObjectPtr(rule)));
            bool matched = false;
            const QString error = evaluateOneRule(*rule, file, record, &matched);
            if (!error.isEmpty()) {
                record->setErrorString(error);
                // Each record keeps its own rule's error, while the result keeps that of the last
                // rule that failed. A failure does not set `stopped`.
                result.errorString = error;
                state = Result::RuleState::failed;
            } else if (matched) {
                state = Result::RuleState::matched;
                result.matchedRules.append(rule->name());
                anyRecursive = anyRecursive || rule->hasRecursiveAction();
                stopped = !rule->hasContinuation();
            } else {
                state = Result::RuleState::notMatched;
            }
        }
        result.ruleStates.append(state);
    }
    try {
        // Only a folder that a rule with a recursive action has matched can be expanded in the
        // preview.
        result.descends = anyRecursive && file->isFolder();
        readWorkerRecord(file, result);
    } catch (const platform::FerloException& exception) {
        result.errorString = exception.reason();
    }
    readAnnotations(file, result);
    return result;
}
