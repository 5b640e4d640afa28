#pragma once

#include "pane/editor/scripts/TokenListAttributeMenu.h"

#include <QStyledItemDelegate>

#include <functional>

// Shows an input row of the script attribute list as a pop-up of the
// attributes and tokens it may hold (a persistent editor of the row),
// filled from the row's menu each time the row shows again. Choosing an
// item is reported with the row it belongs to at that moment (rows move),
// and so is a pop-up taking the focus, so that its row is selected.
class ComVantorel_FerloTokenListAttributeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using MenuMaker = std::function<ComVantorel_FerloTokenListAttributeMenu(int row)>;

    explicit ComVantorel_FerloTokenListAttributeDelegate(MenuMaker menuMaker, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Tab goes from a pop-up to the next control, as from any other,
    // rather than into the table's next cell.
    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    // The user chose the item holding `itemValue` in the pop-up of `row`.
    void chosen(int row, const QVariant& itemValue, QWidget* popUp) const;
    // The pop-up of `row` took the focus: its row becomes the selected one.
    void focused(int row) const;

private:
    MenuMaker menuMaker_;
    int popUpHeight_ = 0;
};
