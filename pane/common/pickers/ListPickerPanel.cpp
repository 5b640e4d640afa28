/*
 * Stacks the search field, the busy bar and the table in one column; the controller fills the
 * table and connects the field, while the panel just lays them out.
 */
#include "pane/common/pickers/ListPickerPanel.h"

#include "pane/common/pickers/PickerTableView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

ComVantorel_FerloListPickerPanel::ComVantorel_FerloListPickerPanel(QAbstractItemModel* model, bool showHeader,
                                                                   QWidget* parent)
    : QWidget(parent), searchField_(new QLineEdit(this)), table_(new ComVantorel_FerloPickerTableView(this)),
      busy_(new QProgressBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setAccessibleName(tr("Search"));
    table_->setModel(model);
    table_->setAccessibleName(tr("List"));
    table_->horizontalHeader()->setVisible(showHeader);
    // An empty range makes the bar show endless motion, as the loader reports no total.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(6);
    busy_->setAccessibleName(tr("Loading"));
    layout->addWidget(searchField_);
    layout->addWidget(busy_);
    // The stretch gives the table the spare height when the popover grows.
    layout->addWidget(table_, 1);
    setTabOrder(searchField_, table_);
    // A hidden bar takes no room in the layout.
    busy_->hide();
}

void ComVantorel_FerloListPickerPanel::setBusy(bool busy)
{
    busy_->setVisible(busy);
}
