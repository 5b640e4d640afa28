#include "pane/editor/preview/SamplePreview.h"

#include "pane/editor/preview/TimerPreviewDelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

ComVantorel_FerloSamplePreview::ComVantorel_FerloSamplePreview(RuleSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)), delay_(std::make_unique<ComVantorel_FerloTimerPreviewDelay>())
{
}

// Evaluations still running finish on their own; their results find no
// receiver and are dropped.
ComVantorel_FerloSamplePreview::~ComVantorel_FerloSamplePreview() = default;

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
    last_ = Result();
    updatePreview();
}

void ComVantorel_FerloSamplePreview::stop()
{
    delay_->stop();
    samplePath_.clear();
    last_ = Result();
    ++generation_;
}

void ComVantorel_FerloSamplePreview::ruleWasEdited()
{
    if (!isPreviewMode())
        return;
    // A result of the rule before this edit no longer describes it.
    ++generation_;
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
    ComVantorel_FerloSampleEvaluation::Request request{
        ++generation_, source_ ? source_() : nullptr, folderPath_, databasePath_, samplePath_, std::nullopt};
    if (conditions_)
        request.rowConditions = conditions_();
    ++started_;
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
