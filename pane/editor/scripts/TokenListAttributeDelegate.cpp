/*
 * Keeps a pop-up in a table cell and ties it to its row through a persistent index, held both in
 * the activation handler and as a property of the pop-up. The items come from the menu maker,
 * called with the row's current number each time the editor is filled. Choices and focus changes
 * leave as signals; nothing here writes to the model, so whoever hears chosen() has to store the
 * entry.
 */
#include "pane/editor/scripts/TokenListAttributeDelegate.h"

#include "pane/editor/scripts/TokenListTableModel.h"
#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPersistentModelIndex>

#include <algorithm>

namespace {

// Where a pop-up keeps the row it shows.
constexpr const char* rowProperty = "tokenListRow";

} // namespace

ComVantorel_FerloTokenListAttributeDelegate::ComVantorel_FerloTokenListAttributeDelegate(MenuMaker menuMaker,
                                                                                         QObject* parent)
    : QStyledItemDelegate(parent), menuMaker_(std::move(menuMaker)), popUpHeight_(QComboBox().sizeHint().height())
{
}

QWidget* ComVantorel_FerloTokenListAttributeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                                   const QModelIndex& index) const
{
    Q_UNUSED(option);
    auto* popUp = new QComboBox(parent);
    popUp->setFocusPolicy(Qt::StrongFocus);
    const QPersistentModelIndex row(index);
    popUp->setProperty(rowProperty, QVariant::fromValue(row));
    // activated() follows a choice by the user, not a change made in code, so filling the pop-up
    // in setEditorData() reports nothing. The persistent index gives the row's number at that
    // moment: a pop-up made for row 2 whose row has moved up by one reports 1.
    connect(popUp, &QComboBox::activated, this, [this, popUp, row] {
        if (row.isValid())
            emit chosen(row.row(), popUp->currentData(), popUp);
    });
    return popUp;
}

void ComVantorel_FerloTokenListAttributeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* popUp = qobject_cast<QComboBox*>(editor);
    if (!popUp || !menuMaker_)
        return;
    const ComVantorel_FerloTokenListAttributeMenu menu = menuMaker_(index.row());
    const auto* model = qobject_cast<const ComVantorel_FerloTokenListTableModel*>(index.model());
    const platform::Value entry = model ? model->entryAt(index.row()) : platform::Value();
    platform::ui::ComboBoxMenuAdapter::fill(*popUp, menu.menu(), menu.itemValueOf(entry).value_or(QVariant()));
    popUp->setAccessibleName(tr("Input attribute %1: %2").arg(index.row() + 1).arg(index.data().toString()));
}

void ComVantorel_FerloTokenListAttributeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                               const QModelIndex& index) const
{
    // A choice goes through chosen(), which the controller checks first.
    Q_UNUSED(editor);
    Q_UNUSED(model);
    Q_UNUSED(index);
}

QSize ComVantorel_FerloTokenListAttributeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                            const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A row is at least as high as a combo box, measured once in the constructor, so the pop-up is
    // not cut off.
    size.setHeight(std::max(size.height(), popUpHeight_));
    return size;
}

bool ComVantorel_FerloTokenListAttributeDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const auto row = object->property(rowProperty).value<QPersistentModelIndex>();
        if (row.isValid())
            emit focused(row.row());
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The base class would take Tab and Backtab as "commit and edit the next cell"; returning
        // false lets the key reach the pop-up.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
