#include "pane/lists/RuleListDelegate.h"

#include "pane/lists/ListIcons.h"
#include "pane/lists/RuleListModel.h"

#include <QLineEdit>
#include <QPainter>

ComVantorel_FerloRuleListDelegate::ComVantorel_FerloRuleListDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    cell_.setBadgeImage(ComVantorel_FerloListIcons::warningIcon().pixmap(badgeSize, badgeSize));
    cell_.setBadgeImagePosition(ComVantorel_FerloBadgeButtonCell::AlignLeft);
}

ComVantorel_FerloBadgeButtonCell::Layout ComVantorel_FerloRuleListDelegate::layoutForRow(const QRect& row) const
{
    // A row without a badge image (no style to draw one) keeps its whole width.
    return cell_.layoutForFrame(QRectF(row)).value_or(ComVantorel_FerloBadgeButtonCell::Layout{{}, QRectF(row)});
}

QStyleOptionViewItem ComVantorel_FerloRuleListDelegate::contentsOption(const QStyleOptionViewItem& option) const
{
    QStyleOptionViewItem contents = option;
    contents.rect = layoutForRow(option.rect).interior.toAlignedRect().intersected(option.rect);
    return contents;
}

void ComVantorel_FerloRuleListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    const QStyleOptionViewItem contents = contentsOption(option);
    // The selection spans the whole row, the badge's room too.
    if (option.state & QStyle::State_Selected) {
        QStyleOptionViewItem room = option;
        room.rect.setRight(contents.rect.left() - 1);
        room.text.clear();
        room.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator);
        option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &room, painter, option.widget);
    }
    QStyledItemDelegate::paint(painter, contents, index);
    ComVantorel_FerloBadgeButtonCell cell = cell_;
    cell.setShouldDrawBadge(index.data(ComVantorel_FerloRuleListModel::invalidRole).toBool());
    if (!cell.shouldDrawBadge() || cell.badgeImage().isNull())
        return;
    QRectF badge = layoutForRow(option.rect).badge;
    badge.moveTop(option.rect.top() + (option.rect.height() - badge.height()) / 2);
    painter->drawPixmap(badge.topLeft(), cell.badgeImage());
}

QSize ComVantorel_FerloRuleListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += badgeSize - int(ComVantorel_FerloBadgeButtonCell::interiorOverlap);
    return size;
}

bool ComVantorel_FerloRuleListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, contentsOption(option), index);
}

void ComVantorel_FerloRuleListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, contentsOption(option), index);
}

void ComVantorel_FerloRuleListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The rows are repainted whenever the rules are checked again (a disk
    // came or went, the machine woke): the name being typed stays, and so
    // does a selection made in the name not yet changed (filled again, it
    // would be lost, and the keys that follow would add to the old name).
    if (const auto* field = qobject_cast<QLineEdit*>(editor);
        field && (field->isModified() || field->text() == index.data(Qt::EditRole).toString()))
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}
