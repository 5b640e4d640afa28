#pragma once

#include "pane/editor/preview/PreviewDelay.h"
#include "pane/editor/preview/SampleEvaluation.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// The rule editor's preview of the rule being edited on one sample file of
// its folder. The sheet says which file (setSampleFile), reports every edit
// (ruleWasEdited), and shows what evaluated() brings.
//
// The main thread never waits for an evaluation: updatePreview() takes a deep
// copy of the working rule from the rule source and hands it, with the
// folder's paths, to a pool thread (ComVantorel_FerloSampleEvaluation);
// only a rule of names on a snapshot already read is evaluated at once, on
// this thread, as that takes less than the hand-off. The
// result comes back by a queued call tagged with the generation it was asked
// for; a result of an earlier generation (the rule or the file changed since,
// preview ended, or the object is gone) is dropped, and a run of an earlier
// generation still running stops before its next evaluation. The runs of
// one preview share one snapshot of the folder's database
// (ComVantorel_FerloSampleDatabase), read again only when the worker wrote
// the database.
//
// Each edit re-arms a wait of editDelayMs (1.0 s) and only its end
// evaluates, so steady typing evaluates once, after the last key; while the
// wait runs the rule counts as being edited (isBeingEdited) and the sheet
// greys out the last result.
class ComVantorel_FerloSampleDatabase;

class ComVantorel_FerloSamplePreview : public QObject {
    Q_OBJECT

public:
    using RuleSource = std::function<ComVantorel_FerloRulePtr()>;
    using ConditionSource = std::function<QList<platform::PredicatePtr>()>;
    using Result = ComVantorel_FerloSampleEvaluation::Result;
    enum class Status { none, matches, doesNotMatch, error };

    static constexpr int editDelayMs = 1000;

    // `source` gives a deep copy of the working rule as the rows show it.
    ComVantorel_FerloSamplePreview(RuleSource source, QObject* parent = nullptr);
    ~ComVantorel_FerloSamplePreview() override;

    // Tests drive the wait themselves; null goes back to the timer.
    void setDelay(std::unique_ptr<ComVantorel_FerloPreviewDelay> delay);
    // While `postpone` answers true (a row is being dragged) an evaluation
    // waits another editDelayMs instead of running.
    void setPostponeCheck(std::function<bool()> postpone) { postpone_ = std::move(postpone); }
    // Each evaluation also gives a record per condition `source` gives
    // (deep copies, in the order of the rows); unset: per top-level condition.
    void setConditionSource(ConditionSource source) { conditions_ = std::move(source); }
    // Evaluations run here (the global pool unless set; it must outlive this object).
    void setThreadPool(QThreadPool* pool) { pool_ = pool; }

    // Starts previewing `samplePath` of the folder at `folderPath` whose
    // database is stored at `databasePath`, and evaluates at once.
    void setSampleFile(const QString& folderPath, const QString& databasePath, const QString& samplePath);
    // Ends the preview: a pending wait and any running evaluation are dropped.
    void stop();
    bool isPreviewMode() const { return !samplePath_.isEmpty(); }
    QString samplePath() const { return samplePath_; }

    void ruleWasEdited();
    bool isBeingEdited() const { return delay_->isPending(); }
    // Evaluates now (the end of the wait; rows that moved).
    void updatePreview();
    quint64 generation() const { return generation_; }
    int evaluationsStarted() const { return started_; }

    const Result& lastResult() const { return last_; }
    static Status statusOf(const Result& result);
    // "Rule matches", "Rule does not match" or "Error evaluating conditions";
    // empty for none.
    static QString statusText(Status status);

    // The snapshot the runs share (null before the first sample file).
    const std::shared_ptr<ComVantorel_FerloSampleDatabase>& database() const { return database_; }

signals:
    void evaluated(const ComVantorel_FerloSampleEvaluation::Result& result);

private:
    void deliver(const Result& result);
    quint64 nextGeneration();

    RuleSource source_;
    ConditionSource conditions_;
    std::function<bool()> postpone_;
    std::unique_ptr<ComVantorel_FerloPreviewDelay> delay_;
    QThreadPool* pool_ = nullptr;
    QString folderPath_;
    QString databasePath_;
    QString samplePath_;
    quint64 generation_ = 0;
    // generation_ as the runs read it, to tell whether they were superseded.
    std::shared_ptr<std::atomic<quint64>> current_ = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<ComVantorel_FerloSampleDatabase> database_;
    int started_ = 0;
    Result last_;
};
