#pragma once

#include "pane/preview/FolderPreviewResult.h"

#include "model/rules/Rule.h"
#include "platform/core/Value.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

// Runs a folder's rules on files for the folder preview, off the main
// thread. One slow condition or thousands of files must never stall the
// window, so every request is cut into small batches that run on a pool of
// the evaluator's own; each batch works on deep copies of the rules, of the
// files' records and of the execution context, so nothing it touches is
// shared with the main thread or another batch. Results come back on the
// evaluator's thread by queued call. Batches started before reset() carry
// an older generation and their results are dropped. Script conditions and
// text extraction keep their own time limits.
class ComVantorel_FerloFolderPreviewEvaluator : public QObject {
    Q_OBJECT

public:
    // One file to evaluate: its path and a copy of its database record.
    struct Job {
        QString path;
        std::optional<platform::Dictionary> record;
    };
    static constexpr int batchSize = 32;

    // `rules` are the folder's rules in order, copied here once; every
    // batch copies those copies again on its own thread, so the main thread
    // pays for one copy and the caller's rules are never read by a batch.
    // `watchedDirectory` is the folder's resolved path.
    ComVantorel_FerloFolderPreviewEvaluator(std::vector<ComVantorel_FerloRulePtr> rules, QString watchedDirectory,
                                            QObject* parent = nullptr);
    // Drops pending batches and waits for running ones.
    ~ComVantorel_FerloFolderPreviewEvaluator() override;

    // Queues `jobs` in their order; earlier requests that have not started
    // yet run after these, so the caller puts what the user sees first.
    void evaluate(const std::vector<Job>& jobs);
    // The same with jobs whose records nobody else holds: they are not copied again.
    void evaluateOwned(std::vector<Job> jobs);
    // Forgets every request: queued batches never run, running ones report nothing.
    void reset();
    // Batches queued or running.
    int pendingBatches() const { return pending_; }
    // Waits until no batch runs (for tests and benchmarks; results still arrive by event).
    void waitForIdle();

    // The rules evaluated on one file data in the worker's order: only
    // active rules, and none after a match without continuation. An
    // evaluation failure is kept as the file's error and the next rule runs.
    static ComVantorel_FerloFolderPreviewResult evaluateFile(const std::vector<ComVantorel_FerloRulePtr>& rules,
                                                              const std::shared_ptr<ComVantorel_FerloFileData>& file);
    // The execution context of the preview, fresh for every batch.
    static platform::Dictionary previewContext(const QString& watchedDirectory);

signals:
    void resultsReady(const QList<std::shared_ptr<ComVantorel_FerloFolderPreviewResult>>& results);

private:
    static std::vector<ComVantorel_FerloRulePtr> copiesOf(const std::vector<ComVantorel_FerloRulePtr>& rules);
    void runBatch(std::vector<Job> jobs, quint64 generation);

    std::mutex rulesMutex_;
    std::vector<ComVantorel_FerloRulePtr> rules_;
    QString watchedDirectory_;
    std::atomic<quint64> generation_{0};
    int pending_ = 0;
    // Raised by every request: a later one is run first.
    int requests_ = 0;
    QThreadPool pool_;
};
