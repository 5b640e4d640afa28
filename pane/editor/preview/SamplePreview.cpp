#include "pane/editor/preview/SamplePreview.h"

#include "pane/editor/preview/SampleDatabase.h"
#include "pane/editor/preview/TimerPreviewDelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

ComVantorel_FerloSamplePreview::ComVantorel_FerloSamplePreview(RuleSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)), delay_(std::make_unique<ComVantorel_FerloTimerPreviewDelay>())
{
}

// Evaluations still running stop before their next step; their results
// find no receiver and are dropped.
ComVantorel_FerloSamplePreview::~ComVantorel_FerloSamplePreview()
{
    nextGeneration();
}

quint64 ComVantorel_FerloSamplePreview::nextGeneration()
{
    current_->store(++generation_);
    return generation_;
}

void ComVantorel_FerloSamplePreview::setDelay(std::unique_ptr<ComVantorel_FerloPreviewDelay> delay)
{
    delay_->stop();
    delay_ = delay ? std::move(delay) : std::make_unique<ComVantorel_FerloTimerPreviewDelay>();
}

void ComVantorel_FerloSamplePreview::setSampleFile(const QString& folderPath, const QString& databasePath,
                                                   const QString& samplePath)
{
    folderPath_ = folderPath;
    databasePath_ = databasePath;
    samplePath_ = samplePath;
    if (!database_ || database_->folderPath() != folderPath || database_->databasePath() != databasePath)
        database_ = std::make_shared<ComVantorel_FerloSampleDatabase>(folderPath, databasePath);
    last_ = Result();
    updatePreview();
}

void ComVantorel_FerloSamplePreview::stop()
{
    delay_->stop();
    samplePath_.clear();
    last_ = Result();
    nextGeneration();
}

void ComVantorel_FerloSamplePreview::ruleWasEdited()
{
    if (!isPreviewMode())
        return;
    // A result of the rule before this edit no longer describes it, nor is
    // a run of it still worth finishing.
    nextGeneration();
    delay_->start(editDelayMs, [this] { updatePreview(); });
}

void ComVantorel_FerloSamplePreview::updatePreview()
{
    delay_->stop();
    if (!isPreviewMode())
        return;
    if (postpone_ && postpone_()) {
        ruleWasEdited();
        return;
    }
    ComVantorel_FerloSampleEvaluation::Request request;
    request.generation = nextGeneration();
    request.rule = source_ ? source_() : nullptr;
    request.folderPath = folderPath_;
    request.databasePath = databasePath_;
    request.samplePath = samplePath_;
    if (conditions_)
        request.rowConditions = conditions_();
    request.database = database_;
    request.superseded = [current = current_, generation = request.generation] {
        return current->load() != generation;
    };
    ++started_;
    // A rule of names costs less here than the trip to a pool thread and
    // back; its result still comes through the event loop, as any other.
    if (std::optional<Result> instant = ComVantorel_FerloSampleEvaluation::runIfInstant(request)) {
        QMetaObject::invokeMethod(
            this, [this, result = std::move(*instant)] { deliver(result); }, Qt::QueuedConnection);
        return;
    }
    QPointer<ComVantorel_FerloSamplePreview> self(this);
    QThreadPool* pool = pool_ ? pool_ : QThreadPool::globalInstance();
    pool->start([self, request = std::move(request)] {
        Result result = ComVantorel_FerloSampleEvaluation::run(request);
        // The receiver's thread may be gone with it; QPointer only guards the
        // call made on that thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result)] {
                if (self)
                    self->deliver(result);
            },
            Qt::QueuedConnection);
    });
}

void ComVantorel_FerloSamplePreview::deliver(const Result& result)
{
    if (result.generation != generation_ || !isPreviewMode())
        return;
    last_ = result;
    emit evaluated(result);
}

ComVantorel_FerloSamplePreview::Status ComVantorel_FerloSamplePreview::statusOf(const Result& result)
{
    if (result.matches())
        return Status::matches;
    if (result.error)
        return Status::error;
    return result.record ? Status::doesNotMatch : Status::none;
}

QString ComVantorel_FerloSamplePreview::statusText(Status status)
{
    switch (status) {
    case Status::matches:
        return tr("Rule matches");
    case Status::doesNotMatch:
        return tr("Rule does not match");
    case Status::error:
        return tr("Error evaluating conditions");
    case Status::none:
        break;
    }
    return {};
}
