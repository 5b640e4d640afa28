#include "pane/common/pickers/PickerListLoader.h"

#include <QThreadPool>

namespace {

// Carries batches from the loading thread to the receiver: a queued signal
// is dropped with the receiver's connections when it goes. The emitter
// belongs to no thread, so that whichever side lets go of it last may
// delete it.
class BatchEmitter : public QObject {
    Q_OBJECT

signals:
    void delivered(const ComVantorel_FerloPickerRows& rows, bool last);
};

void load(const ComVantorel_FerloPickerListLoader::Source& source, const std::shared_ptr<std::atomic_bool>& cancelled,
          const std::shared_ptr<BatchEmitter>& emitter)
{
    ComVantorel_FerloPickerRows pending = source.leadingRows ? source.leadingRows() : ComVantorel_FerloPickerRows();
    const QStringList names = source.names ? source.names() : QStringList();
    for (qsizetype i = 0; i < names.count(); ++i) {
        if (*cancelled)
            return;
        if (const std::optional<ComVantorel_FerloPickerRow> row = source.rowForName(names.at(i)))
            pending.append(*row);
        if (i % ComVantorel_FerloPickerListLoader::batchSize == 0 && !pending.isEmpty())
            emit emitter->delivered(std::exchange(pending, {}), false);
    }
    if (!*cancelled)
        emit emitter->delivered(pending, true);
}

} // namespace

ComVantorel_FerloPickerListLoader::ComVantorel_FerloPickerListLoader()
{
    qRegisterMetaType<ComVantorel_FerloPickerRows>();
}

ComVantorel_FerloPickerListLoader::~ComVantorel_FerloPickerListLoader()
{
    cancel();
}

void ComVantorel_FerloPickerListLoader::start(QObject* receiver, Source source, Delivery deliver)
{
    cancel();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    cancelled_ = cancelled;
    loading_ = true;
    auto emitter = std::make_shared<BatchEmitter>();
    emitter->moveToThread(nullptr);
    QObject::connect(
        emitter.get(), &BatchEmitter::delivered, receiver,
        [this, cancelled, deliver = std::move(deliver)](const ComVantorel_FerloPickerRows& rows, bool last) {
            // The receiver owns this loader: while the receiver lives, so does it.
            if (*cancelled)
                return;
            if (last)
                loading_ = false;
            deliver(rows, last);
        },
        Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(
        [source = std::move(source), cancelled, emitter]() mutable { load(source, cancelled, emitter); });
}

void ComVantorel_FerloPickerListLoader::cancel()
{
    if (cancelled_)
        *cancelled_ = true;
    cancelled_.reset();
    loading_ = false;
}

#include "PickerListLoader.moc"
