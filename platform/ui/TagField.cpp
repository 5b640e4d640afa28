#include "platform/ui/TagField.h"

#include "platform/ui/TagCompletionDelegate.h"
#include "platform/ui/TagToken.h"

#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QTextCursor>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int dividerRole = TagCompletionDelegate::dividerRole;
constexpr int visibleRows = 8;

// Tags of a typed text: split at commas, trimmed, empty ones dropped.
Array tagTokensOf(const QString& text)
{
    Array tokens;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            tokens.append(Value(ObjectPtr(TagToken::withName(name))));
    }
    return tokens;
}

} // namespace

TagField::TagField(QWidget* parent) : TokenField(parent)
{
    connect(this, &TokenField::elementsChanged, this, [this] {
        if (isShowingCompletions())
            reloadCompletions();
    });
}

TagField::~TagField()
{
    // The list lives in the window, which may outlive the field.
    delete view_;
}

Array TagField::tagValue() const
{
    Array value;
    for (const Value& element : elements()) {
        if (element.isString()) {
            for (const Value& token : tagTokensOf(element.toString()))
                value.append(Value(token.as<TagToken>()->name()));
        } else if (const auto tag = element.as<TagToken>()) {
            value.append(Value(tag->name()));
        } else {
            value.append(element);
        }
    }
    return value;
}

void TagField::setTagValue(const Array& value)
{
    Array tokens;
    for (const Value& element : value) {
        // A stored name is one tag, commas and all.
        if (element.isString()) {
            if (!element.toString().isEmpty())
                tokens.append(Value(ObjectPtr(TagToken::withName(element.toString()))));
        } else if (element.isObject())
            tokens.append(element);
    }
    setElements(tokens);
}

QStringList TagField::tagNames() const
{
    QStringList names;
    for (const Value& element : tagValue())
        if (element.isString())
            names.append(element.toString());
    return names;
}

QString TagField::typedText() const
{
    QString typed;
    for (const Value& element : elements())
        if (element.isString())
            typed += element.toString();
    return typed.trimmed();
}

void TagField::tokenizeTypedText()
{
    const QString typed = typedText();
    if (typed.isEmpty())
        return;
    aboutToTokenize(typed);
    // Each run of text becomes tags where it stands; the caret follows the
    // tags made of the run it was in.
    const qsizetype caret = textCursor().position();
    qsizetype oldAt = 0;
    qsizetype newCaret = -1;
    Array value;
    for (const Value& element : elements()) {
        if (!element.isString()) {
            if (newCaret < 0 && caret <= oldAt)
                newCaret = value.count();
            value.append(element);
            ++oldAt;
            continue;
        }
        for (const Value& tag : tagTokensOf(element.toString()))
            value.append(tag);
        oldAt += element.toString().size();
        if (newCaret < 0 && caret <= oldAt)
            newCaret = value.count();
    }
    setElements(value);
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(newCaret < 0 ? value.count() : newCaret));
    setTextCursor(cursor);
}

qsizetype TagField::insertInPlaceOfTypedText(const Array& inserted)
{
    Array kept;
    qsizetype at = -1;
    for (const Value& element : elements()) {
        if (element.isString()) {
            if (at < 0)
                at = kept.count();
            continue;
        }
        kept.append(element);
    }
    if (at < 0) {
        // Nothing typed: the caret says where, counted in tokens.
        const qsizetype caret = textCursor().position();
        at = std::clamp<qsizetype>(caret, 0, kept.count());
    }
    Array value;
    for (qsizetype i = 0; i < kept.count(); ++i) {
        if (i == at)
            for (const Value& element : inserted)
                value.append(element);
        value.append(kept.at(i));
    }
    if (at >= kept.count())
        for (const Value& element : inserted)
            value.append(element);
    setElements(value);
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(std::min(at + inserted.count(), stringLength())));
    setTextCursor(cursor);
    return at;
}

QStringList TagField::completionTags() const
{
    const QStringList known = tagSource_ ? tagSource_() : QStringList();
    const QStringList held = tagNames();
    const QString typed = typedText();
    QStringList offered;
    for (const QString& tag : known) {
        if (tag.isEmpty() || held.contains(tag) || offered.contains(tag))
            continue;
        if (typed.isEmpty() || tag.startsWith(typed, Qt::CaseInsensitive))
            offered.append(tag);
    }
    return offered;
}

QList<TagField::ExtraRow> TagField::shownExtraRows() const
{
    return isCompletionFiltered() ? QList<ExtraRow>() : extraCompletionRows();
}

int TagField::extraRowCount() const { return int(shownExtraRows().size()); }

int TagField::completionItemCount() const { return extraRowCount() + int(completionTags().size()); }

QString TagField::tagForCompletionRow(int row) const
{
    const QStringList tags = completionTags();
    const int index = row - extraRowCount();
    return index >= 0 && index < tags.size() ? tags.at(index) : QString();
}

bool TagField::isDividerRow(int row) const
{
    const QList<ExtraRow> rows = shownExtraRows();
    return row >= 0 && row < rows.size() && rows.at(row).divider;
}

void TagField::ensureView()
{
    if (view_)
        return;
    view_ = new QListView(window() == this ? nullptr : window());
    view_->setObjectName(QStringLiteral("tagCompletions"));
    if (!view_->parentWidget())
        view_->setWindowFlags(Qt::ToolTip);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setUniformItemSizes(false);
    view_->setAccessibleName(tr("Tag suggestions"));
    model_ = new QStandardItemModel(view_);
    view_->setModel(model_);
    view_->setItemDelegate(new TagCompletionDelegate(view_));
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) { chooseCompletionRow(index.row()); });
}

void TagField::reloadCompletions()
{
    ensureView();
    const int selected = selectedCompletionRow();
    model_->clear();
    for (const ExtraRow& row : shownExtraRows()) {
        auto* item = new QStandardItem(row.icon, row.text);
        item->setEditable(false);
        if (row.divider) {
            item->setText(QString());
            item->setData(true, dividerRole);
            item->setFlags(Qt::NoItemFlags);
            item->setAccessibleText(QString());
        }
        model_->appendRow(item);
    }
    for (const QString& tag : completionTags()) {
        auto* item = new QStandardItem(tag);
        item->setEditable(false);
        model_->appendRow(item);
    }
    if (selected >= 0 && selected < model_->rowCount() && !isDividerRow(selected))
        selectCompletionRow(selected);
    placeCompletions();
}

void TagField::placeCompletions()
{
    if (!view_)
        return;
    int height = 0;
    for (int row = 0; row < std::min(model_->rowCount(), visibleRows); ++row)
        height += view_->sizeHintForRow(row);
    const QSize size(std::max(width(), 180), std::max(height, fontMetrics().height()) + 2 * view_->frameWidth());
    const QPoint below = rect().bottomLeft() + QPoint(0, 1);
    QWidget* parent = view_->parentWidget();
    view_->setGeometry(QRect(parent ? mapTo(parent, below) : mapToGlobal(below), size));
}

void TagField::showCompletions()
{
    reloadCompletions();
    if (model_->rowCount() == 0)
        return closeCompletions();
    view_->show();
    view_->raise();
}

void TagField::closeCompletions()
{
    if (view_)
        view_->hide();
}

bool TagField::isShowingCompletions() const { return view_ && view_->isVisible(); }

int TagField::selectedCompletionRow() const
{
    if (!view_ || !view_->selectionModel())
        return -1;
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TagField::selectCompletionRow(int row)
{
    ensureView();
    if (row < 0 || row >= model_->rowCount()) {
        view_->clearSelection();
        return;
    }
    if (isDividerRow(row))
        return;
    const QModelIndex index = model_->index(row, 0);
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(index);
}

void TagField::moveCompletionSelection(int step)
{
    ensureView();
    const int count = model_->rowCount();
    if (count == 0 || step == 0)
        return;
    const int current = selectedCompletionRow();
    int next = current < 0 ? (step > 0 ? 0 : count - 1) : current + step;
    while (next >= 0 && next < count && isDividerRow(next))
        next += step > 0 ? 1 : -1;
    if (next >= 0 && next < count)
        selectCompletionRow(next);
}

void TagField::chooseCompletionRow(int row)
{
    if (row < 0 || row >= completionItemCount() || isDividerRow(row))
        return;
    if (row < extraRowCount()) {
        extraRowChosen(row);
        return;
    }
    const QString tag = tagForCompletionRow(row);
    if (tag.isEmpty())
        return;
    insertInPlaceOfTypedText({Value(ObjectPtr(TagToken::withName(tag)))});
    if (isShowingCompletions()) {
        reloadCompletions();
        selectCompletionRow(-1);
    }
}

bool TagField::handleCompletionKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!isShowingCompletions()) {
            if (event->key() == Qt::Key_Up)
                return false;
            showCompletions();
        } else {
            moveCompletionSelection(event->key() == Qt::Key_Down ? 1 : -1);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isShowingCompletions() && selectedCompletionRow() >= 0) {
            chooseCompletionRow(selectedCompletionRow());
            return true;
        }
        if (typedText().isEmpty())
            return false;
        tokenizeTypedText();
        return true;
    case Qt::Key_Comma:
        tokenizeTypedText();
        return true;
    case Qt::Key_Escape:
        if (!isShowingCompletions())
            return false;
        closeCompletions();
        return true;
    default:
        return false;
    }
}

void TagField::keyPressEvent(QKeyEvent* event)
{
    if (hasClickAction() || isDragSource() || isReadOnly())
        return TokenField::keyPressEvent(event);
    if (handleCompletionKey(event)) {
        event->accept();
        return;
    }
    const QString before = typedText();
    TokenField::keyPressEvent(event);
    if (typedText() != before)
        showCompletions();
}

void TagField::focusOutEvent(QFocusEvent* event)
{
    // A context menu taking the focus for a moment does not end the typing.
    if (event->reason() != Qt::PopupFocusReason) {
        tokenizeTypedText();
        closeCompletions();
    }
    TokenField::focusOutEvent(event);
}

void TagField::hideEvent(QHideEvent* event)
{
    closeCompletions();
    TokenField::hideEvent(event);
}

} // namespace platform::ui
