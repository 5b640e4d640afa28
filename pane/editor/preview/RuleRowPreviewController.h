#pragma once

#include "pane/editor/preview/RuleRowPreviewModel.h"
#include "platform/ui/Popover.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class ComVantorel_FerloRuleSchema;
class QTableWidget;
class QWidget;

// The popover a condition row's preview button opens: the rows of
// ComVantorel_FerloRuleRowPreviewModel for the row's latest match record in
// a two-column table (section headers in bold across both columns, with
// their status image). An "Any File" row tests no attribute: its popover
// shows the file's path instead. A label shows as its colour and name, tags
// as chips.
//
// Values read from the record's file: a size or a text that takes time
// shows "Calculating…" / "Loading…" and is filled in on the main thread when
// it arrives, unless another record is on display by then. The text row
// shows the text with what the condition's pattern matched highlighted like
// a selection and what custom tokens captured in yellow. A row taller than
// tallRowHeight shows collapsedRowHeight of it until its expand button is
// pressed; a row expanded stays so through the evaluations shown while the
// popover is open. A row is as tall as the longer of the attribute's name
// and its value, each wrapped in its column. A value longer than
// shownTextLimit characters (a long file's text) shows that many of them,
// around the first match when there is one, with "…" where it was cut:
// laying out the whole of it would stall the window. The popover never
// evaluates anything.
//
// The popover can be resized with its grip: every row is measured again at
// each width of the value column (widened, a long value takes fewer lines,
// and is no longer collapsed once it fits), and the table is never taller
// than its rows.
//
// The popover can be dragged off its row: it then stays open beside the
// rows while the user edits them (a press elsewhere no longer closes it;
// its close button and Escape do) and keeps showing the row's latest
// record. The row's preview button attaches it to the row again.
class ComVantorel_FerloRuleRowPreviewController : public QObject {
    Q_OBJECT

public:
    static constexpr int tallRowHeight = 100;
    static constexpr int collapsedRowHeight = 75;
    static constexpr qsizetype shownTextLimit = 10000;
    // The group the popovers dragged off their rows join.
    static constexpr const char* detachedGroup = "ruleRowPreviewGroup";

    // The part [start, start + length) of a text of `size` characters the
    // row shows: all of it when short enough, else shownTextLimit
    // characters from the start, or from a little before `firstMark` (the
    // first highlighted character, -1 for none) when that lies beyond.
    struct Excerpt {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    static Excerpt excerptOf(qsizetype size, qsizetype firstMark);
    // `text` cut to its excerpt, with "…" where something was left out.
    static QString boundedText(const QString& text);

    // `schema` names the attributes and must outlive the popover.
    ComVantorel_FerloRuleRowPreviewController(QWidget* window, const ComVantorel_FerloRuleSchema& schema);
    ~ComVantorel_FerloRuleRowPreviewController() override;

    // Opens at `anchor` on `record`.
    void open(QWidget* anchor, const ComVantorel_FerloRuleRowPreviewModel::RecordPtr& record);
    // A new evaluation: shown at once when open (always reloaded); a closed
    // popover reads nothing of it, as its next opening brings the record.
    void update(const ComVantorel_FerloRuleRowPreviewModel::RecordPtr& record);
    void setCriteriaIsInvalid(bool invalid);
    // While the rule waits to be evaluated again the headers' status
    // images show greyed.
    void setCriteriaIsBeingEdited(bool editing);
    void setMatchedPath(const QString& path);
    void close();

    bool isOpen() const;
    platform::ui::Popover* popover() const { return popover_; }
    QTableWidget* table() const { return table_; }
    const ComVantorel_FerloRuleRowPreviewModel& model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString displayName(const platform::Value& field) const;
    QString valueText(const ComVantorel_FerloRuleMatchRecord& record, const platform::Value& field);
    void lateValue(quint64 number, const QString& key, const QString& value);
    void reload();
    void load(const ComVantorel_FerloRuleRowPreviewModel::RecordPtr& record);
    void fill();
    QWidget* valueCell(int row, const ComVantorel_FerloRuleRowPreviewModel::PreviewRow& entry);
    int valueColumnWidth() const;
    // The height of the attribute's name, wrapped in its column.
    int keyHeight(int row) const;
    // The height of `row` at the value column's width; shows or hides its
    // expand button.
    int measureRow(int row);
    void measureRows();
    // Measures every row again when the value column's width changed (the
    // table's viewport was resized).
    void remeasure();
    // The table's height range from its rows; places the popover again.
    void fitHeight();
    // A label or the tags as chips; null for any other row.
    QWidget* chipsCell(const ComVantorel_FerloRuleRowPreviewModel::PreviewRow& entry) const;
    QIcon markIcon(ComVantorel_FerloRuleRowPreviewModel::Mark mark) const;
    QString highlightedText(const QString& text) const;

    const ComVantorel_FerloRuleSchema& schema_;
    ComVantorel_FerloRuleRowPreviewModel model_;
    QPointer<platform::ui::Popover> popover_;
    QTableWidget* table_ = nullptr;
    // The attributes of the rows expanded since the popover opened.
    QSet<QString> expandedAttributes_;
    // The value column's width the rows were measured at.
    int measuredWidth_ = -1;
    // The size and text proxies still working for the record on display:
    // a proxy's job answers only while someone holds the proxy.
    QList<platform::ObjectPtr> loading_;
};
