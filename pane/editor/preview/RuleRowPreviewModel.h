#pragma once

#include "model/rules/RuleMatchRecord.h"

#include "platform/core/Value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What a condition row's preview popover lists for one match record: the
// sections "Path", "Matched", "Error" (with its "Details" row), "Not
// Matched" and "Custom Attributes", each header followed by its rows, in
// that order. The section titles stay as written here; attribute rows carry
// their attribute key beside the display name, so that the text row and
// late values are found by key whatever the translation calls them.
//
// Every load replaces all rows: an update never keeps what an earlier record
// showed, even when the two records name the same fields. Each load counts
// as a new record; a value computed late (a size, a text read in the
// background) names the record it was asked for and is dropped when another
// one is on display.
class ComVantorel_FerloRuleRowPreviewModel {
public:
    enum class RowType { header, error, attribute, customAttribute };
    // The status image a section header carries: "Matched" a success,
    // "Not Matched" a failure, "Error" an error; none for the others.
    enum class Mark { none, success, failure, error };
    struct PreviewRow {
        RowType type = RowType::attribute;
        QString attribute; // the left column: a display name or a section title
        QString value;     // the right column ("" for none)
        QString key;       // the attribute key of an attribute row, else empty
        Mark mark = Mark::none;
        bool operator==(const PreviewRow&) const = default;
    };
    using RecordPtr = std::shared_ptr<ComVantorel_FerloRuleMatchRecord>;
    // The display name of a field of a record (an attribute key or a token).
    using DisplayName = std::function<QString(const platform::Value& field)>;
    // The text of a field's value for the record's file.
    using ValueText = std::function<QString(const ComVantorel_FerloRuleMatchRecord& record,
                                            const platform::Value& field)>;

    static inline const QString textContentKey = QStringLiteral("textContent");

    ComVantorel_FerloRuleRowPreviewModel(DisplayName displayName, ValueText valueText);

    // The condition is invalid: no "Matched" / "Not Matched" headers and no
    // custom attributes.
    void setCriteriaIsInvalid(bool invalid) { invalid_ = invalid; }
    bool criteriaIsInvalid() const { return invalid_; }
    // The rule is being edited: the headers' status images show greyed,
    // as the result may no longer hold.
    void setCriteriaIsBeingEdited(bool editing) { editing_ = editing; }
    bool criteriaIsBeingEdited() const { return editing_; }
    // Optional path shown in a "Path" header row.
    void setMatchedPath(const QString& path) { matchedPath_ = path; }

    // Loads the rows of `record` (null: no rows); answers the new record's
    // number, which late values name.
    quint64 load(const RecordPtr& record);
    const QList<PreviewRow>& rows() const { return rows_; }
    const RecordPtr& record() const { return record_; }
    quint64 recordNumber() const { return recordNumber_; }

    // A value computed late for the attribute `key` of record `number`;
    // false (nothing changed) when another record is on display or no row
    // shows that key.
    bool updateValue(quint64 number, const QString& key, const QString& value);
    // The index of the text-content row; -1 when there is none.
    int textContentRow() const;

    // Keys that are never listed (script conditions).
    static bool isHidden(const platform::Value& field);

private:
    void addKeys(const QList<platform::Value>& fields);

    DisplayName displayName_;
    ValueText valueText_;
    bool invalid_ = false;
    bool editing_ = false;
    QString matchedPath_;
    RecordPtr record_;
    quint64 recordNumber_ = 0;
    QList<PreviewRow> rows_;
};
