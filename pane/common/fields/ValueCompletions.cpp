/*
 * Gathers completion words from the rules, the known tags and the values of a folder's items. The
 * first question about an attribute starts a worker that walks the folder and posts sorted
 * batches. takeBatch() merges each batch on the application's thread, announces it and answers the
 * waiting question again. The worker uses copies and its own word list, so the readings need no
 * lock; the atomic stop flag is what both sides share.
 */
#include "pane/common/fields/ValueCompletions.h"

#include "model/files/FileData.h"
#include "model/rules/StringOperators.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QThreadPool>

#include <exception>

namespace {

using FileData = ComVantorel_FerloFileData;

// The seen set lasts for the whole reading, so a word sent in an early batch is not sent again in
// a later one.
void appendOnce(QStringList& words, QSet<QString>& seen, const QString& word)
{
    if (!word.isEmpty() && !seen.contains(word)) {
        seen.insert(word);
        words.append(word);
    }
}

// The texts an item's value offers: a text whole (unless long) and its words.
void valueTexts(const platform::Value& value, QStringList& into, QSet<QString>& seen)
{
    if (value.isArray()) {
        for (const platform::Value& element : value.toArray())
            if (element.isString())
                valueTexts(element, into, seen);
        return;
    }
    if (!value.isString())
        return;
    const QString text = value.toString().trimmed();
    // A text of 80 characters is offered whole, one of 81 by its words alone.
    if (text.size() <= ComVantorel_FerloValueCompletions::maxValueLength)
        appendOnce(into, seen, text);
    for (const QString& word : ComVantorel_FerloStringOperators::ferloCompletionStrings(text))
        appendOnce(into, seen, word);
}

} // namespace

// order_ is declared before tags_, so it is ready when the initialiser list sorts with it.
// knownRuleWords_ holds the same words as ruleWords_, as a set for quick lookup in addWords().
ComVantorel_FerloValueCompletions::ComVantorel_FerloValueCompletions(QString folderPath, QStringList ruleWords,
                                                                     QStringList tags, QObject* parent)
    : QObject(parent), folderPath_(std::move(folderPath)), tags_(order_.sorted(tags))
{
    ruleWords.removeDuplicates();
    ruleWords_ = order_.sorted(ruleWords);
    knownRuleWords_ = QSet<QString>(ruleWords.cbegin(), ruleWords.cend());
}

// The worker's lambda holds a share of the flag, so the flag outlives this object.
ComVantorel_FerloValueCompletions::~ComVantorel_FerloValueCompletions()
{
    // A reading still running ends at its next item; its batches find no receiver.
    stop_->store(true);
}

bool ComVantorel_FerloValueCompletions::isTagsAttribute(const QString& attributeKey)
{
    return attributeKey == QLatin1String("tags");
}

void ComVantorel_FerloValueCompletions::completions(const QString& attributeKey, const QString& prefix, Answer answer)
{
    if (!answer)
        return;
    if (!attributeKey.isEmpty() && !folderPath_.isEmpty() && !readings_.contains(attributeKey))
        startReading(attributeKey);
    answer(matching(attributeKey, prefix));
    // Looked up only after answer() has run, because the callback may ask about another attribute
    // and so change readings_. One question waits per attribute; a newer one replaces it.
    const auto reading = readings_.find(attributeKey);
    if (reading != readings_.end() && !reading->done) {
        reading->prefix = prefix;
        reading->waiting = std::move(answer);
    }
}

void ComVantorel_FerloValueCompletions::addWords(const QString& text)
{
    for (const QString& word : ComVantorel_FerloStringOperators::ferloCompletionStrings(text))
        if (!knownRuleWords_.contains(word)) {
            knownRuleWords_.insert(word);
            order_.insert(ruleWords_, word);
        }
}

QStringList ComVantorel_FerloValueCompletions::folderValues(const QString& attributeKey) const
{
    const auto reading = readings_.constFind(attributeKey);
    return reading != readings_.cend() ? ComVantorel_FerloCompletionOrder::texts(reading->values) : QStringList();
}

bool ComVantorel_FerloValueCompletions::isRead(const QString& attributeKey) const
{
    const auto reading = readings_.constFind(attributeKey);
    // False while a reading runs and also when none was started.
    return reading != readings_.cend() && reading->done;
}

QStringList ComVantorel_FerloValueCompletions::matching(const QString& attributeKey, const QString& prefix) const
{
    std::vector<const Words*> lists{&ruleWords_};
    const auto reading = readings_.constFind(attributeKey);
    if (reading != readings_.cend())
        lists.push_back(&reading->values);
    if (isTagsAttribute(attributeKey))
        lists.push_back(&tags_);
    return ComVantorel_FerloCompletionOrder::matching(lists, prefix);
}

void ComVantorel_FerloValueCompletions::startReading(const QString& attributeKey)
{
    // Entered before the worker starts, so that further questions about this attribute start no
    // second reading.
    readings_.insert(attributeKey, Reading());
    QPointer<ComVantorel_FerloValueCompletions> self(this);
    QThreadPool* pool = pool_ ? pool_ : QThreadPool::globalInstance();
    pool->start([self, stop = stop_, folder = folderPath_, key = attributeKey] {
        // Sorted here, so that the main thread only merges.
        const ComVantorel_FerloCompletionOrder order;
        // The call is queued on the application object because this one may be gone; self is
        // tested when the call runs. The shared pointer lets the lambda move the words out without
        // a copy.
        const auto post = [&](const QStringList& batch, bool done) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, values = std::make_shared<Words>(order.sorted(batch)), done] {
                    if (self)
                        self->takeBatch(key, std::move(*values), done);
                },
                Qt::QueuedConnection);
        };
        QStringList batch;
        QSet<QString> seen;
        int items = 0;
        int size = firstBatch;
        try {
            const auto reader = FileData::attributeReader(key);
            QDirIterator folderItems(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (folderItems.hasNext() && !stop->load()) {
                const QString path = folderItems.next();
                try {
                    valueTexts(FileData::fileDataWithPath(path)->plainValueForKey(reader), batch, seen);
                } catch (const std::exception&) {
                    // An item whose value cannot be read offers none.
                }
                // Items are counted, not words. If words were found, the first batch goes out
                // after item 32 and the next at item 512, with what items 33 to 512 added. While
                // there is nothing to send the small size stays, so the next check comes at item
                // 64.
                if (++items % size == 0 && !batch.isEmpty()) {
                    post(std::exchange(batch, {}), false);
                    size = batchSize;
                }
            }
        } catch (const std::exception&) {
            // An attribute the file model cannot read offers nothing.
        }
        // Sent even when the batch is empty or the reading failed: without it the reading would
        // never count as done and its question would stay waiting.
        post(batch, true);
    });
}

void ComVantorel_FerloValueCompletions::takeBatch(const QString& attributeKey, Words values, bool done)
{
    const auto reading = readings_.find(attributeKey);
    if (reading == readings_.end())
        return;
    ComVantorel_FerloCompletionOrder::merge(reading->values, std::move(values));
    reading->done = done;
    // Callback and prefix are taken out before the signal, since a slot may call completions() and
    // make the iterator invalid. The last batch also clears the stored callback, which frees what
    // it holds.
    Answer waiting = done ? std::exchange(reading->waiting, {}) : reading->waiting;
    const QString prefix = reading->prefix;
    emit valuesArrived(attributeKey);
    if (waiting)
        waiting(matching(attributeKey, prefix));
}
