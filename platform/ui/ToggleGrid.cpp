#include "platform/ui/ToggleGrid.h"

#include <QGridLayout>
#include <QToolButton>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int cellSpacing = 2;

} // namespace

ToggleGrid::ToggleGrid(const QStringList& titles, int columns, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(cellSpacing * 2, cellSpacing, cellSpacing * 2, cellSpacing);
    layout->setHorizontalSpacing(cellSpacing);
    layout->setVerticalSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    const int perRow = std::max(1, columns);
    for (const QString& title : titles) {
        auto* cell = new QToolButton(this);
        cell->setText(title);
        cell->setCheckable(true);
        cell->setAutoRaise(true);
        cell->setFont(bold);
        cell->setFocusPolicy(Qt::StrongFocus);
        cell->setAccessibleName(title);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int index = int(cells_.count());
        layout->addWidget(cell, index / perRow, index % perRow);
        // clicked() comes from the user only: a click, Space on the focused button.
        connect(cell, &QToolButton::clicked, this, [this, index] { emit toggled(index); });
        cells_.append(cell);
    }
}

void ToggleGrid::setAccessibleNames(const QStringList& names)
{
    for (qsizetype i = 0; i < names.count() && i < cells_.count(); ++i)
        cells_.at(i)->setAccessibleName(names.at(i));
}

QList<int> ToggleGrid::selectedIndexes() const
{
    QList<int> indexes;
    for (qsizetype i = 0; i < cells_.count(); ++i)
        if (cells_.at(i)->isChecked())
            indexes.append(int(i));
    return indexes;
}

void ToggleGrid::setSelectedIndexes(const QList<int>& indexes)
{
    for (qsizetype i = 0; i < cells_.count(); ++i)
        cells_.at(i)->setChecked(indexes.contains(int(i)));
}

} // namespace platform::ui
