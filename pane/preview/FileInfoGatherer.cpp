/*
 * Collects the attribute rows of one file in four passes and delivers them in batches. Each pass
 * builds rows with rising ids, has them tinted or filtered, and passes them to add, which sends a
 * batch whenever enough are pending. Sizes and text contents may follow later as updates addressed
 * by generation and row id. A shared cancel flag is checked throughout, and once it is set neither
 * rows nor the final done call are delivered.
 */
#include "pane/preview/FileInfoGatherer.h"

#include "model/files/FileData.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/TextContentProxy.h"
#include "model/files/ValueWrapper.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/rules/ValueText.h"
#include "model/tokens/ConditionToken.h"
#include "pemmet/SpotlightInfo.h"
#include "pemmet/Logging.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using Tint = ComVantorel_FerloFileInfoTint;

// Compares exactly, including case; entries that are not strings are passed over.
bool holds(const QList<platform::Value>& fields, const QString& key)
{
    return std::any_of(fields.begin(), fields.end(),
                       [&key](const platform::Value& field) { return field.isString() && field.toString() == key; });
}

// Metadata that repeats file-system facts (or the kind and tags, listed
// above already) shows only when the rule tested it.
bool isRepeatedMetadata(const QString& name)
{
    // The prefix test ignores case while the other two names must match exactly, so
    // "kMDItemFSName" counts as repeated and "kMDItemTitle" does not.
    return name.startsWith(QStringLiteral("kMDItemFS"), Qt::CaseInsensitive) || name == QStringLiteral("kMDItemKind")
           || name == QStringLiteral("kMDItemUserTags");
}

// Text shown to the user and used for sorting. A token that is not a condition token gives its
// description, and a null one an empty string.
QString tokenText(const platform::ObjectPtr& token)
{
    if (const auto* condition = dynamic_cast<const ComVantorel_FerloConditionToken*>(token.get()))
        return condition->displayValue();
    return token ? token->description() : QString();
}

QString tokenName(const platform::ObjectPtr& token)
{
    if (const auto* condition = dynamic_cast<const ComVantorel_FerloConditionToken*>(token.get()))
        return condition->name();
    return tokenText(token);
}

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

} // namespace

ComVantorel_FerloFileInfoGatherer::ComVantorel_FerloFileInfoGatherer(
    Loader::Source source, std::shared_ptr<ComVantorel_FerloFileData> file,
    std::shared_ptr<ComVantorel_FerloRuleMatchRecord> record, quint64 generation,
    std::shared_ptr<std::atomic_bool> cancelled, Loader::Delivery delivery)
    : source_(std::move(source)), file_(std::move(file)), record_(std::move(record)), generation_(generation),
      cancelled_(std::move(cancelled)), delivery_(std::move(delivery))
{
    // Batches carry the generation so the receiver can tell loads apart; handOver stamps each
    // following batch again.
    pending_.generation = generation_;
}

// Matched fields are looked up first, so a key in both lists is tinted as matched. An error in the
// record colours only the failed fields and turns their tint from Failed to Error.
Tint ComVantorel_FerloFileInfoGatherer::tintFor(const ComVantorel_FerloRuleMatchRecord* record, const QString& key)
{
    if (!record)
        return Tint::None;
    if (holds(record->matchedFields(), key))
        return Tint::Matched;
    if (holds(record->failedFields(), key))
        return record->errorString() ? Tint::Error : Tint::Failed;
    return Tint::None;
}

// The passes run in display order, with the custom attributes last under their own header.
void ComVantorel_FerloFileInfoGatherer::run()
{
    vocabularyPass();
    builtInPass();
    spotlightPass();
    customPass();
    // Sends the remainder that never reached the batch size; an empty remainder sends nothing.
    if (!cancelled() && !pending_.rows.isEmpty())
        handOver();
    // Comes after the last batch, so the receiver has all direct rows by then. Late sizes and
    // texts may still follow.
    if (!cancelled())
        delivery_.done(generation_);
}

void ComVantorel_FerloFileInfoGatherer::vocabularyPass()
{
    for (const Loader::VocabularyEntry& entry : source_.vocabulary()) {
        if (cancelled())
            return;
        ComVantorel_FerloFileInfoRow row;
        // The id is used up even if the row is then left out. If the second of three entries has
        // no value, the rows get ids n and n + 2, so an id is not a row position.
        row.id = nextId_++;
        row.attribute = entry.key;
        row.displayAttribute = entry.displayName;
        try {
            addIfShown(row, source_.value(*file_, entry.key));
        } catch (const std::exception& exception) {
            // An attribute that cannot be read is left out; the others still show.
            logSkipped(entry.key, exception);
        }
    }
}

// Works like the vocabulary pass, but the key carries the built-in prefix, and both the value
// lookup and the tint use that full key.
void ComVantorel_FerloFileInfoGatherer::builtInPass()
{
    for (const ComVantorel_FerloFileData::SpotlightInfoPtr& info : ComVantorel_FerloFileData::builtInAttributes()) {
        if (cancelled())
            return;
        ComVantorel_FerloFileInfoRow row;
        row.id = nextId_++;
        row.attribute = ComVantorel_FerloFileData::builtInPrefix + info->name();
        row.displayAttribute = info->displayName();
        try {
            addIfShown(row, source_.value(*file_, row.attribute));
        } catch (const std::exception& exception) {
            logSkipped(row.attribute, exception);
        }
    }
}

void ComVantorel_FerloFileInfoGatherer::spotlightPass()
{
    try {
        // A missing list is treated as an empty one, so the pass then adds no rows.
        const std::optional<QStringList> names = file_->_metadataAttributeNames();
        for (const QString& name : names.value_or(QStringList())) {
            if (cancelled())
                return;
            ComVantorel_FerloFileInfoRow row;
            row.id = nextId_++;
            row.attribute = ComVantorel_FerloFileData::spotlightPrefix + name;
            row.displayAttribute = ComVantorel_PemmetSpotlightInfo::displayNameForAttribute(name);
            // Computed before the filter below, which needs to know whether the rule tested this
            // attribute.
            row.tint = tintFor(record_.get(), row.attribute);
            // Attributes without a display name are skipped even when the rule tested them.
            if (row.displayAttribute.isEmpty() || (isRepeatedMetadata(name) && row.tint == Tint::None))
                continue;
            // Here present alone decides, so an attribute without a value to show gets no row. The
            // try block surrounds the whole loop: an exception ends this pass, and the custom pass
            // still runs.
            if (present(row, source_.value(*file_, row.attribute)))
                add(row);
        }
    } catch (const std::exception& exception) {
        // The metadata of a file that went away: the rows so far stand.
        debugLog(QStringLiteral("DEBUG: Caught exception trying to get all spotlight attributes for file %1: %2")
                     .arg(file_->path(), QString::fromUtf8(exception.what())));
    }
}

// Adds the values that custom tokens had in the chosen record. Without a record or a token table
// there is nothing to add.
void ComVantorel_FerloFileInfoGatherer::customPass()
{
    if (!record_ || !record_->customTokenTable())
        return;
    // Sorts a copy, so the record keeps its own order. The sort is stable, and tokens whose texts
    // differ only in case stay in table order.
    auto tokens = *record_->customTokenTable();
    std::stable_sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
        return tokenText(a.first).compare(tokenText(b.first), Qt::CaseInsensitive) < 0;
    });
    for (const auto& [token, value] : tokens) {
        if (cancelled())
            return;
        if (value.isNull())
            continue;
        // Added only when the first value that is not null turns up, so a table of nulls leaves no
        // lone header behind.
        if (!headerAdded_) {
            headerAdded_ = true;
            ComVantorel_FerloFileInfoRow header;
            header.id = nextId_++;
            header.attribute = ComVantorel_FerloFileInfoRow::customTokenDividerKey;
            header.displayAttribute
                = QCoreApplication::translate("ComVantorel_FerloFileInfoController", "Custom Attributes");
            // The header's index within this batch: with 7 rows pending it becomes 7. It has to be
            // set before add, which may send the batch and start an empty one.
            pending_.customHeaderOffset = int(pending_.rows.size());
            add(header);
        }
        ComVantorel_FerloFileInfoRow row;
        row.id = nextId_++;
        row.attribute = tokenName(token);
        row.displayAttribute = tokenText(token);
        row.displayValue = ComVantorel_FerloValueText::ferloDisplayValue(value);
        add(row);
    }
}

void ComVantorel_FerloFileInfoGatherer::logSkipped(const QString& key, const std::exception& exception) const
{
    debugLog(QStringLiteral("DEBUG: Could not fetch attribute %1 for file %2: %3")
                 .arg(key, file_->displayName(), QString::fromUtf8(exception.what())));
}

// Calls present first in any case, because that call also fills in the row's display value, tags
// or label.
void ComVantorel_FerloFileInfoGatherer::addIfShown(ComVantorel_FerloFileInfoRow row, const platform::Value& value)
{
    row.tint = tintFor(record_.get(), row.attribute);
    // A tested attribute shows even when empty: that emptiness may be why it failed.
    if (present(row, value) || row.tint != Tint::None)
        add(row);
}

// Fills the row from the value and returns whether there is something to show. Size and text are
// handled before unwrapping, because their functions need the proxy object itself.
bool ComVantorel_FerloFileInfoGatherer::present(ComVantorel_FerloFileInfoRow& row, const platform::Value& value)
{
    if (value.isNull())
        return false;
    if (row.attribute == QStringLiteral("sizeObject"))
        return presentSize(row, value);
    if (row.attribute == QStringLiteral("textContent"))
        return presentText(row, value);
    const platform::Value plain = ComVantorel_FerloValueWrapper::unwrapped(value);
    if (row.attribute == QStringLiteral("labelColor")) {
        // The index is stored even when it is 0, meaning nothing to show, so a tested row still
        // carries it.
        row.labelIndex = int(plain.toInteger());
        return *row.labelIndex != 0;
    }
    // A tags value that is not an array falls through to the plain text form below.
    if (row.attribute == QStringLiteral("tags") && plain.isArray()) {
        for (const platform::Value& tag : plain.toArray())
            row.tags.append(tag.toString());
        return !row.tags.isEmpty();
    }
    // A wrapper can report itself empty, which leaves the row out without asking for its text.
    if (const auto wrapper = std::dynamic_pointer_cast<ComVantorel_FerloValueWrapper>(value.toObject());
        wrapper && value.isObject() && wrapper->ferloIsEmpty())
        return false;
    row.displayValue = ComVantorel_FerloValueText::ferloDisplayValue(value);
    return !row.displayValue.isEmpty();
}

bool ComVantorel_FerloFileInfoGatherer::presentSize(ComVantorel_FerloFileInfoRow& row, const platform::Value& value)
{
    const auto proxy = std::dynamic_pointer_cast<ComVantorel_FerloFileSizeProxy>(value.toObject());
    if (!proxy)
        return false;
    // Copied into the callback so that it does not depend on this object still existing when a
    // size is measured. The shared flag lets a measurement that is under way see the cancellation.
    const auto measure = source_.measureSize;
    const std::shared_ptr<std::atomic_bool> stop = cancelled_;
    proxy->setSizeMeasurer([measure, stop](const QString& path, quint64 limit, bool hidden, platform::Error* error) {
        return measure(path, limit, hidden, *stop, error);
    });
    if (jobStarter_)
        proxy->setJobStarter(jobStarter_);
    // The measurer, job starter and completion are all set before the display value is requested,
    // so a calculation begun by that request already has them.
    proxy->setCalculationCompletionBlock(lateValueSender(row.id));
    row.displayValue = proxy->ferloDisplayValue();
    // Shown whatever the text is now, because the measured size can replace it later.
    return true;
}

bool ComVantorel_FerloFileInfoGatherer::presentText(ComVantorel_FerloFileInfoRow& row, const platform::Value& value)
{
    const auto proxy = std::dynamic_pointer_cast<ComVantorel_FerloTextContentProxy>(value.toObject());
    if (!proxy)
        return false;
    // Registered before the text is requested, so a load that finishes quickly still finds its
    // receiver. Unlike a size, an empty text leaves the row out.
    proxy->setLoadingCompletionBlock(lateValueSender(row.id));
    row.displayValue = proxy->ferloDisplayValue();
    return !row.displayValue.isEmpty();
}

// Returns a callback that holds copies of everything it needs, so it may run after this object is
// gone. The generation and row id address the right row, and a cancelled load sends nothing.
std::function<void(const QString&)> ComVantorel_FerloFileInfoGatherer::lateValueSender(int rowId) const
{
    return [late = delivery_.lateValue, stop = cancelled_, address = ComVantorel_FerloFileInfoLateValue{
                                                               generation_, rowId, QString()}](const QString& text) {
        if (stop->load())
            return;
        ComVantorel_FerloFileInfoLateValue update = address;
        update.displayValue = text;
        late(update);
    };
}

// Sends the batch as soon as it reaches batchSize, so pending_ may be empty again after this call.
void ComVantorel_FerloFileInfoGatherer::add(ComVantorel_FerloFileInfoRow row)
{
    pending_.rows.append(std::move(row));
    if (pending_.rows.size() >= Loader::batchSize)
        handOver();
}

void ComVantorel_FerloFileInfoGatherer::handOver()
{
    if (cancelled())
        return;
    delivery_.batch(pending_);
    // A fresh batch also drops the header offset, so it travels only with the batch that contains
    // the header.
    pending_ = ComVantorel_FerloFileInfoBatch();
    pending_.generation = generation_;
}
