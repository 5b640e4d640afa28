#include "pane/preview/FileInfoLoader.h"

#include "model/files/FileData.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSchemaEntry.h"
#include "pane/preview/FileInfoGatherer.h"
#include "platform/files/ContentSize.h"

#include <QMetaObject>
#include <QPointer>

#include <thread>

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
        entries.append({key, Entry::ferloAttributeDisplayName(entry).toString()});
    }
    return entries;
}

// Runs `call` on the receiver's thread, unless the receiver is gone by then.
template <typename Call>
void postTo(const QPointer<QObject>& receiver, Call call)
{
    if (QObject* target = receiver.data())
        QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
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
}

void ComVantorel_FerloFileInfoLoader::start(QObject* receiver, const ComVantorel_FerloFileData& file,
                                            const ComVantorel_FerloRuleMatchRecord* record, quint64 generation,
                                            Delivery delivery)
{
    cancel();
    cancelled_ = std::make_shared<std::atomic_bool>(false);
    const QPointer<QObject> target(receiver);
    Delivery queued;
    queued.batch = [target, deliver = delivery.batch](const ComVantorel_FerloFileInfoBatch& batch) {
        postTo(target, [deliver, batch] { deliver(batch); });
    };
    queued.lateValue = [target, deliver = delivery.lateValue](const ComVantorel_FerloFileInfoLateValue& value) {
        postTo(target, [deliver, value] { deliver(value); });
    };
    queued.done = [target, deliver = delivery.done](quint64 done) {
        postTo(target, [deliver, done] { deliver(done); });
    };
    background_ = backgroundCopy(file);
    auto gatherer = std::make_shared<ComVantorel_FerloFileInfoGatherer>(
        source_, background_, record ? record->copyRecord() : nullptr, generation, cancelled_,
        std::move(queued));
    std::thread([gatherer] { gatherer->run(); }).detach();
}

void ComVantorel_FerloFileInfoLoader::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
    background_.reset();
}
