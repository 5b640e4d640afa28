/*
 * Turns one match record into a flat list of display rows, using two callbacks for names and value
 * texts. A load rebuilds the list section by section, sorting the attribute rows within each
 * section. The invalid flag and the matched path are read only during a load, so changing either
 * leaves the current rows alone until the next one. Values that arrive later are written into the
 * existing rows, matched by record number and key.
 */
#include "pane/editor/preview/RuleRowPreviewModel.h"

#include <QCollator>

#include <algorithm>

namespace {

using PreviewRow = ComVantorel_FerloRuleRowPreviewModel::PreviewRow;
using RowType = ComVantorel_FerloRuleRowPreviewModel::RowType;

using Mark = ComVantorel_FerloRuleRowPreviewModel::Mark;

PreviewRow header(const QString& title, const QString& value = {}, Mark mark = Mark::none)
{
    return PreviewRow{RowType::header, title, value, {}, mark};
}

} // namespace

ComVantorel_FerloRuleRowPreviewModel::ComVantorel_FerloRuleRowPreviewModel(DisplayName displayName,
                                                                           ValueText valueText)
    : displayName_(std::move(displayName)), valueText_(std::move(valueText))
{
}

bool ComVantorel_FerloRuleRowPreviewModel::isHidden(const platform::Value& field)
{
    static const QStringList scripts{QStringLiteral("appleScript"), QStringLiteral("javaScript"),
                                     QStringLiteral("shellScript")};
    return field.isString() && scripts.contains(field.toString());
}

quint64 ComVantorel_FerloRuleRowPreviewModel::load(const RecordPtr& record)
{
    record_ = record;
    rows_.clear();
    // Counted before any value text is requested, so recordNumber() already names this record
    // inside the callback. A null record counts too, which makes late values for the previous one
    // stale.
    ++recordNumber_;
    if (!record)
        return recordNumber_;
    if (!matchedPath_.isEmpty())
        rows_.append(header(QStringLiteral("Path"), matchedPath_));
    if (!record->matchedFields().isEmpty()) {
        // Only the header depends on these conditions; the matched attributes are listed without
        // it otherwise.
        if (!invalid_ && record->wasEvaluated())
            rows_.append(header(QStringLiteral("Matched"), {}, Mark::success));
        addKeys(record->matchedFields());
    }
    if (record->errorString()) {
        rows_.append(header(QStringLiteral("Error"), {}, Mark::error));
        rows_.append(PreviewRow{RowType::error, QStringLiteral("Details"), *record->errorString(), {}, Mark::none});
    }
    // Failed fields of a record that matches overall are left out, header and rows alike.
    if (!record->doesMatch() && !record->failedFields().isEmpty()) {
        if (!invalid_)
            rows_.append(header(QStringLiteral("Not Matched"), {}, Mark::failure));
        addKeys(record->failedFields());
    }
    const auto& tokens = record->customTokenTable();
    if (!invalid_ && tokens && !tokens->empty()) {
        rows_.append(header(QStringLiteral("Custom Attributes")));
        // These rows keep an empty key, so updateValue never changes them.
        for (const auto& [token, value] : *tokens)
            rows_.append(PreviewRow{RowType::customAttribute, displayName_(platform::Value(token)),
                             valueText_(*record, platform::Value(token)), {}, Mark::none});
    }
    return recordNumber_;
}

void ComVantorel_FerloRuleRowPreviewModel::addKeys(const QList<platform::Value>& fields)
{
    // Sorted by display name as people read them, so that the same record
    // always lists the same way whatever order its conditions ran in.
    QList<PreviewRow> rows;
    for (const platform::Value& field : fields) {
        if (isHidden(field))
            continue;
        // A field that is not a string gets an empty key. The value text is requested here, before
        // sorting, so requests follow the order of the fields.
        rows.append(PreviewRow{RowType::attribute, displayName_(field), valueText_(*record_, field),
                        field.isString() ? field.toString() : QString(), Mark::none});
    }
    QCollator collator;
    // Digits compare as numbers: "Item 2" sorts before "Item 10".
    collator.setNumericMode(true);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const PreviewRow& a, const PreviewRow& b) {
                         return collator.compare(a.attribute, b.attribute) < 0;
                     });
    rows_.append(rows);
}

bool ComVantorel_FerloRuleRowPreviewModel::updateValue(quint64 number, const QString& key, const QString& value)
{
    // Rows without a key all hold an empty string, so an empty key must not reach the search.
    if (number != recordNumber_ || key.isEmpty())
        return false;
    for (PreviewRow& row : rows_) {
        if (row.type == RowType::attribute && row.key == key) {
            row.value = value;
            return true;
        }
    }
    return false;
}

int ComVantorel_FerloRuleRowPreviewModel::textContentRow() const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].type == RowType::attribute && rows_[i].key == textContentKey)
            return int(i);
    return -1;
}
