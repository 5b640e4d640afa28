#include "pane/preview/FileInfoLoader.h"

#include "model/files/FileData.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSchemaEntry.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "pane/preview/FileInfoGatherer.h"
#include "platform/files/ContentSize.h"

#include <QMetaObject>
#include <QThread>


namespace {

QList<ComVantorel_FerloFileInfoLoader::VocabularyEntry> schemaVocabulary()
{
    namespace Entry = ComVantorel_FerloRuleSchemaEntry;
    const ComVantorel_FerloRuleSchema& schema = ComVantorel_FerloRuleSchema::schema();
    QList<ComVantorel_FerloFileInfoLoader::VocabularyEntry> entries;
    for (qsizetype i = 0; i < schema.attributeCount(); ++i) {
        const platform::Dictionary entry = schema.attributeDictionaryAtIndex(i);
        const QString key = Entry::ferloAttributeDirectValueKey(entry).toString();
        if (key.isEmpty() || Entry::ferloAttributeName(entry).toString() == ComVantorel_FerloRuleSchema::separatorName)
            continue;
        const QString title = Entry::ferloAttributeDisplayName(entry).toString();
        entries.append({key, ComVantorel_FerloVocabularyTexts::translated(title)});
    }
    return entries;
}

// Where a load's calls are queued: an object of the load's own, which the
// loading and measuring threads keep alive, so that queuing never races
// with the receiver's end. Its last owner may be any thread: it is deleted
// on its own.
using Mailbox = std::shared_ptr<QObject>;

Mailbox mailboxOn(QThread* thread)
{
    Mailbox mailbox(new QObject, [](QObject* object) { object->deleteLater(); });
    mailbox->moveToThread(thread);
    return mailbox;
}

// Runs `deliver(value)` on the mailbox's thread unless the load was
// cancelled by then; cancelling happens on that thread, so nothing of a
// cancelled load reaches the receiver.
template <typename Deliver>
auto queued(const Mailbox& mailbox, const std::shared_ptr<std::atomic_bool>& cancelled, Deliver deliver)
{
    return [mailbox, cancelled, deliver = std::move(deliver)](const auto& value) {
        QMetaObject::invokeMethod(
            mailbox.get(),
            [cancelled, deliver, value] {
                if (!cancelled->load())
                    deliver(value);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

ComVantorel_FerloFileInfoLoader::Source ComVantorel_FerloFileInfoLoader::defaultSource()
{
    Source source;
    source.vocabulary = schemaVocabulary;
    source.value = [](ComVantorel_FerloFileData& file, const QString& key) { return file.valueForKey(key); };
    source.measureSize = [](const QString& path, quint64 limit, bool includeHidden, const std::atomic_bool& stop,
                            platform::Error* error) -> std::optional<quint64> {
        const auto result = platform::ContentSize::measure(path, limit, includeHidden, &stop, error);
        return result ? std::optional<quint64>(result->bytes) : std::nullopt;
    };
    return source;
}

std::shared_ptr<ComVantorel_FerloFileData>
ComVantorel_FerloFileInfoLoader::backgroundCopy(const ComVantorel_FerloFileData& file)
{
    std::shared_ptr<ComVantorel_FerloFileData> copy = file.copyFileData();
    if (const std::optional<platform::Dictionary> record = file.ferloAttributes())
        copy->setFerloAttributes(record->deepCopy());
    if (const std::optional<platform::Dictionary> context = file.executionContext())
        copy->setExecutionContext(context->deepCopy());
    return copy;
}

ComVantorel_FerloFileInfoLoader::ComVantorel_FerloFileInfoLoader(Source source) : source_(std::move(source)) {}

ComVantorel_FerloFileInfoLoader::~ComVantorel_FerloFileInfoLoader()
{
    cancel();
    // The loading thread and a size walk it started may be in their last
    // steps still (a queued call, the proxy's lock): they end before the
    // receiver and the application they call into can go.
    threads_.joinAll();
}

void ComVantorel_FerloFileInfoLoader::start(QObject* receiver, const ComVantorel_FerloFileData& file,
                                            const ComVantorel_FerloRuleMatchRecord* record, quint64 generation,
                                            Delivery delivery)
{
    cancel();
    cancelled_ = std::make_shared<std::atomic_bool>(false);
    const Mailbox mailbox = mailboxOn(receiver->thread());
    Delivery toReceiver;
    toReceiver.batch = queued(mailbox, cancelled_, std::move(delivery.batch));
    toReceiver.lateValue = queued(mailbox, cancelled_, std::move(delivery.lateValue));
    toReceiver.done = queued(mailbox, cancelled_, std::move(delivery.done));
    background_ = backgroundCopy(file);
    auto gatherer = std::make_shared<ComVantorel_FerloFileInfoGatherer>(
        source_, background_, record ? record->copyRecord() : nullptr, generation, cancelled_,
        std::move(toReceiver));
    gatherer->setJobStarter([this](std::function<void()> job) { return threads_.start(std::move(job)); });
    threads_.start([gatherer] { gatherer->run(); });
}

void ComVantorel_FerloFileInfoLoader::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
    background_.reset();
}
