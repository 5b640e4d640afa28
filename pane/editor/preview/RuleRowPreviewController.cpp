/*
 * Shows how a sample file fared against a condition, as a two-column table in a popover. load()
 * hands a match record to the model, which gets its names and values through displayName() and
 * valueText(); fill() then turns the model's rows into items and cell widgets. Slow values return
 * through lateValue(), which updates the model and fills again. Row heights are worked out here
 * from the value column's width, so a change of that width measures all rows anew, and fitHeight()
 * then bounds the table by their sum.
 */
#include "pane/editor/preview/RuleRowPreviewController.h"

#include "model/files/FileData.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/RankToken.h"
#include "model/files/TextContentProxy.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/ValueText.h"
#include "model/rules/Rule.h"
#include "pane/editor/preview/PreviewStatusIcon.h"
#include "pane/editor/rows/VocabularyTexts.h"
#include "pemmet/SpotlightInfo.h"
#include "platform/predicates/ValuePredicate.h"
#include "platform/ui/LabelColourTable.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ValueDisplay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Model = ComVantorel_FerloRuleRowPreviewModel;
using RowType = Model::RowType;

// A third of this goes to the attribute names at first, 120 px, and leaves 240 px for the values.
constexpr int tableWidth = 360;
constexpr int headerRowHeight = 22;
// The table's height before it scrolls, unless the user makes it taller.
constexpr int shownTableHeight = 480;
// The label of a value shown as text.
constexpr const char* valueTextName = "valueText";

// Whether the record is that of an "Any File" row: its one condition is
// the always-true one, which names no attribute to list.
bool isAnyFileRecord(const ComVantorel_FerloRuleMatchRecord& record)
{
    // A record whose rule is of another type, or has no condition or several, is not an "Any File"
    // record. Neither is a constant condition whose value is false.
    const auto rule = std::dynamic_pointer_cast<ComVantorel_FerloRule>(record.rule());
    if (!rule || rule->criteria().count() != 1)
        return false;
    const auto condition = std::dynamic_pointer_cast<platform::ValuePredicate>(rule->criteria().at(0).toObject());
    return condition && condition->value();
}

} // namespace

ComVantorel_FerloRuleRowPreviewController::ComVantorel_FerloRuleRowPreviewController(QWidget* window,
                                                                               const ComVantorel_FerloRuleSchema& schema)
    : schema_(schema),
      model_([this](const platform::Value& field) { return displayName(field); },
             [this](const ComVantorel_FerloRuleMatchRecord& record, const platform::Value& field) {
                 return valueText(record, field);
             }),
      popover_(new platform::ui::Popover(window))
{
    table_ = new QTableWidget(0, 2);
    table_->setObjectName(QStringLiteral("rowPreview"));
    table_->setAccessibleName(tr("Condition preview"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(true);
    table_->setColumnWidth(0, tableWidth / 3);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumWidth(tableWidth);
    // The popover takes its content's size hint within its minimum and
    // maximum sizes, which fitHeight() sets from the rows: a hint that
    // followed the stretched column would keep a widened popover from
    // being made narrow again.
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setFocusPolicy(Qt::NoFocus);
    // The rows' heights follow the value column's width: widened with the
    // grip, a long value takes fewer lines and may no longer be collapsed.
    table_->viewport()->installEventFilter(this);
    popover_->setContent(table_);
    popover_->setResizable(true);
    // Dragged off its row, the popover stays beside the rows being edited:
    // a press elsewhere no longer closes it, its close button does.
    popover_->setDetachable(true);
    popover_->setCloseButtonShown(true);
    connect(popover_, &platform::ui::Popover::detached, this, [this] {
        popover_->setGroup(QString::fromLatin1(detachedGroup));
        popover_->setClosesOnOutsideClick(false);
        popover_->raise();
    });
}

ComVantorel_FerloRuleRowPreviewController::~ComVantorel_FerloRuleRowPreviewController()
{
    if (popover_)
        popover_->deleteLater();
}

void ComVantorel_FerloRuleRowPreviewController::load(const Model::RecordPtr& record)
{
    // Cleared before the model loads, because valueText() adds the new record's slow values to
    // this list during the load; clearing afterwards would drop them.
    loading_.clear();
    const bool anyFile = record && record->matchedFile() && isAnyFileRecord(*record);
    // Set for every record, so that a path left from an earlier one is emptied when the new record
    // is not an "Any File" one.
    model_.setMatchedPath(anyFile ? record->matchedFile()->displayPath() : QString());
    model_.load(record);
}

void ComVantorel_FerloRuleRowPreviewController::open(QWidget* anchor, const Model::RecordPtr& record)
{
    // Rows expanded stay so through the evaluations shown while it is open.
    expandedAttributes_.clear();
    // The table is filled and its height bounded before the popover opens, so it opens at the
    // right size; fitHeight() repositions only an open one.
    load(record);
    fill();
    popover_->open(anchor);
}

void ComVantorel_FerloRuleRowPreviewController::update(const Model::RecordPtr& record)
{
    // A closed popover reads nothing: loading asks the file for its values
    // again (a document's text is extracted anew), and its next opening
    // brings the record to show.
    if (!isOpen())
        return;
    load(record);
    fill();
}

void ComVantorel_FerloRuleRowPreviewController::setCriteriaIsInvalid(bool invalid)
{
    // An unchanged state stops here, since reload() would ask the file for its values again.
    if (model_.criteriaIsInvalid() == invalid)
        return;
    model_.setCriteriaIsInvalid(invalid);
    reload();
}

void ComVantorel_FerloRuleRowPreviewController::setCriteriaIsBeingEdited(bool editing)
{
    if (model_.criteriaIsBeingEdited() == editing)
        return;
    // Only the result icons depend on this state (markIcon), so filling from the rows already
    // loaded is enough.
    model_.setCriteriaIsBeingEdited(editing);
    if (isOpen())
        fill();
}

void ComVantorel_FerloRuleRowPreviewController::setMatchedPath(const QString& path)
{
    // Holds until the next load(), which sets the path from its record; an open table shows it at
    // its next fill().
    model_.setMatchedPath(path);
}

void ComVantorel_FerloRuleRowPreviewController::close()
{
    if (popover_)
        popover_->dismiss();
}

bool ComVantorel_FerloRuleRowPreviewController::isOpen() const
{
    return popover_ && popover_->isOpen();
}

void ComVantorel_FerloRuleRowPreviewController::reload()
{
    if (isOpen())
        update(model_.record());
}

QString ComVantorel_FerloRuleRowPreviewController::displayName(const platform::Value& field) const
{
    // Tokens go by their own name and other non-string fields by their display text. A string key
    // is tried as a built-in attribute, then as a Spotlight one, then in the schema. A built-in
    // key without info falls through to the later tests, and a key nobody knows is shown as it is.
    if (const auto token = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(field.toObject()))
        return token->name();
    if (!field.isString())
        return ComVantorel_FerloValueText::ferloDisplayValue(field);
    const QString key = field.toString();
    if (key.startsWith(ComVantorel_FerloFileData::builtInPrefix)) {
        if (const auto info = ComVantorel_FerloFileData::infoForBuiltInAttribute(
                key.mid(ComVantorel_FerloFileData::builtInPrefix.size())))
            return info->displayName();
    }
    if (key.startsWith(ComVantorel_FerloFileData::spotlightPrefix))
        return ComVantorel_PemmetSpotlightInfo::displayNameForAttribute(
            key.mid(ComVantorel_FerloFileData::spotlightPrefix.size()));
    if (const std::optional<qsizetype> index = schema_.indexOfAttribute(key))
        return ComVantorel_FerloVocabularyTexts::translated(schema_.attributeDisplayNameAtIndex(*index));
    return key;
}

QString ComVantorel_FerloRuleRowPreviewController::valueText(const ComVantorel_FerloRuleMatchRecord& record,
                                                          const platform::Value& field)
{
    if (const auto token = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(field.toObject())) {
        const platform::Value captured = record.valueForToken(field.toObject());
        // What the match captured for the token comes first; the token's own value stands in when
        // nothing was captured.
        return ComVantorel_FerloValueText::ferloDisplayValue(captured.isNull() ? token->objectValue() : captured);
    }
    const auto& file = record.matchedFile();
    if (!field.isString() || !file)
        return QString();
    const QString key = field.toString();
    const platform::Value value = file->valueForKey(key);
    // Slow values arrive later, on a thread of their own; they name the
    // record they were asked for.
    const quint64 number = model_.recordNumber();
    QPointer<QObject> self(this);
    // The call is posted to the application object, not to this controller: the proxy's thread may
    // finish after the controller is gone, and a deleted object must not be the target of the
    // call. The guarded pointer is then tested where the controller is used.
    auto arrive = [self, number, key](const QString& text) {
        // Called on the proxy's thread: the popover is looked at only on the
        // main thread, where it may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, number, key, text] {
                if (self)
                    static_cast<ComVantorel_FerloRuleRowPreviewController*>(self.data())->lateValue(number, key, text);
            },
            Qt::QueuedConnection);
    };
    if (const auto text = value.as<ComVantorel_FerloTextContentProxy>()) {
        // The list holds the proxy until the next load(). The text returned here is what can be
        // shown at once; the completion block brings the later one through lateValue().
        loading_.append(text);
        text->setLoadingCompletionBlock(arrive);
        return text->ferloDisplayValue();
    }
    if (const auto size = value.as<ComVantorel_FerloFileSizeProxy>()) {
        loading_.append(size);
        size->setCalculationCompletionBlock(arrive);
        return size->ferloDisplayValue();
    }
    return ComVantorel_FerloValueText::ferloDisplayValue(value);
}

void ComVantorel_FerloRuleRowPreviewController::lateValue(quint64 number, const QString& key, const QString& value)
{
    // The model takes the value first, even while the popover is closed; with the tests swapped it
    // would be lost then. A value the model refuses leaves the table alone.
    if (model_.updateValue(number, key, value) && isOpen())
        fill();
}

void ComVantorel_FerloRuleRowPreviewController::fill()
{
    const QList<Model::PreviewRow>& rows = model_.rows();
    table_->clearSpans();
    table_->setRowCount(int(rows.size()));
    QFont bold = table_->font();
    bold.setBold(true);
    for (int row = 0; row < rows.size(); ++row) {
        const Model::PreviewRow& entry = rows[row];
        auto* key = new QTableWidgetItem(entry.attribute);
        // Rows are reused between fills: without this, a header standing where a value stood
        // before would keep the old cell widget on top of its item.
        table_->setCellWidget(row, 1, nullptr);
        if (entry.type == RowType::header) {
            key->setFont(bold);
            key->setBackground(table_->palette().alternateBase());
            table_->setItem(row, 0, key);
            auto* value = new QTableWidgetItem(entry.value);
            value->setIcon(markIcon(entry.mark));
            value->setFont(bold);
            value->setBackground(table_->palette().alternateBase());
            table_->setItem(row, 1, value);
            continue;
        }
        key->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
        table_->setItem(row, 0, key);
        // An empty item replaces one a header may have left here, whose text and icon would
        // otherwise be drawn behind the cell widget.
        table_->setItem(row, 1, new QTableWidgetItem());
        table_->setCellWidget(row, 1, valueCell(row, entry));
    }
    // Measured once all cells exist, as the table's height is bounded by the sum of its rows.
    measureRows();
}

QWidget* ComVantorel_FerloRuleRowPreviewController::valueCell(int row, const Model::PreviewRow& entry)
{
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(3, 0, 1, 2);
    layout->setSpacing(0);
    // Tags and colour labels get a display of their own; null means the value is shown as text.
    if (QWidget* chips = chipsCell(entry)) {
        layout->addWidget(chips, 1);
        return cell;
    }
    // Made only for text: a label no layout takes stays a window of its own.
    auto* label = new QLabel(cell);
    label->setObjectName(QString::fromLatin1(valueTextName));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only a document's text is set as rich text, and highlightedText() escapes it. Other values
    // are plain text, so markup in them is shown literally. The record is tested here because
    // highlightedText() reads it without a check.
    if (entry.key == Model::textContentKey && model_.record()) {
        label->setTextFormat(Qt::RichText);
        label->setText(highlightedText(entry.value));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(boundedText(entry.value));
    }
    layout->addWidget(label, 1);
    // Shown while the text is too tall for its row (measureRow).
    auto* expand = new QToolButton;
    expand->setObjectName(QStringLiteral("expand"));
    expand->setAutoRaise(true);
    expand->hide();
    layout->addWidget(expand, 0, Qt::AlignHCenter);
    // remove() returns false when the name was not in the set, which makes this a toggle. The
    // state is kept by attribute name, not row number, so it survives a fill that moves the row;
    // measureRow() looks it up by the key item's text, which is the same name.
    connect(expand, &QToolButton::clicked, this, [this, row, attribute = entry.attribute] {
        if (!expandedAttributes_.remove(attribute))
            expandedAttributes_.insert(attribute);
        table_->setRowHeight(row, measureRow(row));
        fitHeight();
    });
    return cell;
}

bool ComVantorel_FerloRuleRowPreviewController::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and goes on to the viewport as usual.
    if (event->type() == QEvent::Resize && watched == table_->viewport())
        remeasure();
    return QObject::eventFilter(watched, event);
}

int ComVantorel_FerloRuleRowPreviewController::valueColumnWidth() const
{
    // The value column stretches over what the key column leaves; the
    // header sets its width only later, once the view is laid out.
    const int width = table_->viewport()->width() - table_->columnWidth(0);
    // Before the first layout the difference may be zero or negative; the starting share of 240 px
    // stands in then.
    return width > 0 ? width : 2 * tableWidth / 3;
}

int ComVantorel_FerloRuleRowPreviewController::keyHeight(int row) const
{
    const QTableWidgetItem* key = table_->item(row, 0);
    if (!key)
        return 0;
    // Inside the margins the view draws an item's text in.
    const int margin = table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1;
    // With a margin of 3, a column of 120 px leaves 114 px for the text. The height is left
    // practically unbounded, so the result is what the wrapped name needs.
    const QRect room(0, 0, qMax(1, table_->columnWidth(0) - 2 * margin), QWIDGETSIZE_MAX);
    return table_->fontMetrics().boundingRect(room, Qt::TextWordWrap, key->text()).height();
}

int ComVantorel_FerloRuleRowPreviewController::measureRow(int row)
{
    QWidget* cell = table_->cellWidget(row, 1);
    // fill() gives header rows no cell widget, so a missing one marks a header.
    if (!cell)
        return headerRowHeight;
    auto* label = cell->findChild<QLabel*>(QString::fromLatin1(valueTextName), Qt::FindDirectChildrenOnly);
    // A cell without the named label holds chips, its only direct child widget. The search stays
    // at direct children so that labels inside the chips are not taken for the value.
    if (!label) {
        const QWidget* chips = cell->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return std::max({headerRowHeight, chips ? chips->sizeHint().height() + 4 : 0, keyHeight(row) + 6});
    }
    // A long attribute name wraps in its column too.
    const int height = std::max({20, keyHeight(row), label->heightForWidth(valueColumnWidth() - 4)}) + 6;
    // The height is the tallest of 20 px, the wrapped name and the wrapped value, plus 6: a
    // one-line value of 16 px gives 26. The 4 px taken off the width are the cell's left and right
    // margins.
    const bool tall = height > tallRowHeight;
    const QTableWidgetItem* key = table_->item(row, 0);
    // A value that fits again after widening is not treated as expanded, but its name stays in the
    // set, so it opens again by itself once the column gets too narrow.
    const bool expanded = tall && key && expandedAttributes_.contains(key->text());
    auto* expand = cell->findChild<QToolButton*>(QStringLiteral("expand"), Qt::FindDirectChildrenOnly);
    if (expand) {
        expand->setVisible(tall);
        expand->setText(expanded ? QStringLiteral("▲") : QStringLiteral("•••"));
        expand->setAccessibleName(expanded ? tr("Collapse") : tr("Expand"));
    }
    if (!tall)
        return height;
    // Expanded, the row gets 20 px more for the button below the text; collapsed, it has a fixed
    // height however long the text is.
    return expanded ? height + 20 : collapsedRowHeight;
}

void ComVantorel_FerloRuleRowPreviewController::measureRows()
{
    // Noted before any height changes: new heights can resize the viewport, for instance through a
    // scroll bar, and that lands in remeasure(). With the width already stored, a resize that
    // leaves it unchanged ends there instead of measuring again.
    measuredWidth_ = valueColumnWidth();
    for (int row = 0; row < table_->rowCount(); ++row)
        table_->setRowHeight(row, measureRow(row));
    fitHeight();
}

void ComVantorel_FerloRuleRowPreviewController::remeasure()
{
    // A change of height alone does not rewrap any text.
    if (valueColumnWidth() == measuredWidth_)
        return;
    measureRows();
}

void ComVantorel_FerloRuleRowPreviewController::fitHeight()
{
    // A long list scrolls, unless the user makes the popover taller; the
    // table never grows past its last row, which would only add blank room.
    const int rows = table_->verticalHeader()->length() + 2 * table_->frameWidth();
    // Rows adding up to 600 px give a minimum of 480 and a maximum of 600, and the user can drag
    // between the two. Rows of 100 px in all give 100 for both, so the height is fixed.
    table_->setMinimumHeight(qMin(shownTableHeight, rows));
    table_->setMaximumHeight(rows);
    if (popover_ && popover_->isOpen())
        popover_->reposition();
}

ComVantorel_FerloRuleRowPreviewController::Excerpt ComVantorel_FerloRuleRowPreviewController::excerptOf(qsizetype size,
                                                                                                 qsizetype firstMark)
{
    if (size <= shownTextLimit)
        return {0, size};
    qsizetype start = 0;
    // Keeps a quarter of the excerpt ahead of the first mark, but never runs past the end. Were
    // the limit 4000 in a text of 10000, a mark at 5000 would start the excerpt at 4000, one at
    // 9500 at 6000, and one at 2999 would leave it at the beginning. So would -1, which stands for
    // no mark.
    if (firstMark >= shownTextLimit - shownTextLimit / 4)
        start = qMin(firstMark - shownTextLimit / 4, size - shownTextLimit);
    return {start, shownTextLimit};
}

QString ComVantorel_FerloRuleRowPreviewController::boundedText(const QString& text)
{
    // Without a mark the excerpt is the beginning of the text, so one ellipsis at the end is
    // enough.
    const Excerpt excerpt = excerptOf(text.size(), -1);
    if (excerpt.length == text.size())
        return text;
    return text.left(excerpt.length) + QChar(0x2026);
}

QString ComVantorel_FerloRuleRowPreviewController::highlightedText(const QString& full) const
{
    // Where the first mark lies decides which part of a long text shows.
    qsizetype firstMark = -1;
    // The ranges need not be sorted: the smallest start in both lists wins. Empty ranges and those
    // starting outside the text are passed over.
    for (const auto* ranges : {&model_.record()->primaryMatchedRanges(), &model_.record()->secondaryMatchedRanges()})
        for (const auto& range : *ranges)
            if (range.length > 0 && range.location >= 0 && range.location < full.size()
                && (firstMark < 0 || range.location < firstMark))
                firstMark = qsizetype(range.location);
    const Excerpt excerpt = excerptOf(full.size(), firstMark);
    const QString text = full.mid(excerpt.start, excerpt.length);
    // Each character takes the strongest mark: a pattern's match over a
    // token's capture.
    QList<int> marks(text.size(), 0);
    const auto mark = [&](const QList<ComVantorel_FerloRuleMatchRecord::Range>& ranges, int level) {
        for (const auto& range : ranges) {
            // Positions in the full text become positions in the excerpt, cut to its bounds. With
            // the excerpt starting at 4000, a range at 3998 of length 5 marks characters 0 to 2; a
            // range wholly outside ends before it starts and marks nothing.
            const qint64 from = qMax<qint64>(0, range.location - excerpt.start);
            const qint64 to = qMin<qint64>(text.size(), range.location + range.length - excerpt.start);
            for (qint64 at = from; at < to; ++at)
                marks[at] = qMax(marks[at], level);
        }
    };
    mark(model_.record()->secondaryMatchedRanges(), 1);
    mark(model_.record()->primaryMatchedRanges(), 2);
    const QPalette palette = table_->palette();
    const QString selection = QStringLiteral("<span style=\"background-color:%1;color:%2\">")
                                  .arg(palette.highlight().color().name(), palette.highlightedText().color().name());
    // The background is fixed, so the text colour is fixed with it; a dark theme's light text
    // would be hard to read on yellow.
    const QString capture = QStringLiteral("<span style=\"background-color:#fefd0a;color:#000000\">");
    QString html;
    int open = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A span is opened or closed only where the level changes, and the old one is closed
        // first, so spans never nest. Levels 0, 2, 2, 1 give a plain character, one span over two
        // and another over the last.
        if (marks[at] != open) {
            if (open)
                html += QStringLiteral("</span>");
            open = marks[at];
            if (open)
                html += open == 2 ? selection : capture;
        }
        // Escaped one character at a time, after the marks are placed: escaping the whole text
        // first would lengthen it and shift the positions the ranges count in.
        html += QString(text.at(at)).toHtmlEscaped();
    }
    // A mark that reaches the end of the excerpt still has its span open.
    if (open)
        html += QStringLiteral("</span>");
    const QString ellipsis(QChar(0x2026));
    // Rich text would otherwise fold runs of spaces and line breaks into one space. An ellipsis
    // stands on each side where text was left out.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + (excerpt.start > 0 ? ellipsis : QString()) + html
           + (excerpt.start + excerpt.length < full.size() ? ellipsis : QString()) + QStringLiteral("</span>");
}

QIcon ComVantorel_FerloRuleRowPreviewController::markIcon(Model::Mark mark) const
{
    using Status = ComVantorel_FerloSamplePreview::Status;
    const Status status = mark == Model::Mark::success   ? Status::matches
                        : mark == Model::Mark::failure ? Status::doesNotMatch
                        : mark == Model::Mark::error   ? Status::error
                                                       : Status::none;
    const QIcon icon = ComVantorel_FerloPreviewStatusIcon::icon(table_->style(), status);
    if (icon.isNull() || !model_.criteriaIsBeingEdited())
        return icon;
    // A result that may no longer hold: the item draws what it is given.
    return QIcon(icon.pixmap(16, 16, QIcon::Disabled));
}

QWidget* ComVantorel_FerloRuleRowPreviewController::chipsCell(const Model::PreviewRow& entry) const
{
    static const QString tagsKey = QStringLiteral("tags");
    static const QString labelKey = QStringLiteral("labelColor");
    const auto& file = model_.record() ? model_.record()->matchedFile() : nullptr;
    // Null sends valueCell() on to the plain text display; so does a label number without a valid
    // colour further down.
    if (!file || (entry.key != tagsKey && entry.key != labelKey))
        return nullptr;
    if (entry.key == tagsKey) {
        const QStringList tags = file->plainTags();
        auto* display = new platform::ui::ValueDisplay;
        display->setObjectName(QStringLiteral("tagChips"));
        display->setTags(tags);
        display->setAccessibleName(entry.attribute);
        return display;
    }
    const int index = int(file->valueForKey(entry.key).toInteger());
    const QColor colour = platform::ui::LabelColourTable::colour(index);
    if (!colour.isValid())
        return nullptr;
    auto* label = new QWidget;
    label->setObjectName(QStringLiteral("labelChip"));
    auto* layout = new QHBoxLayout(label);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel;
    // At a ratio of 2 the 14-unit swatch has 28 pixels a side, while drawing still counts in
    // units. The 12-unit circle starts at 1, which leaves room for its outline all round.
    const int side = qRound(14 * label->devicePixelRatioF());
    QPixmap circle(side, side);
    circle.setDevicePixelRatio(label->devicePixelRatioF());
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(130));
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    painter.end();
    swatch->setPixmap(circle);
    layout->addWidget(swatch);
    auto* name = new QLabel(platform::ui::LabelColourTable::name(index));
    layout->addWidget(name, 1);
    // The swatch says nothing to a screen reader, so the colour's name is given to the whole chip.
    label->setAccessibleName(name->text());
    return label;
}
