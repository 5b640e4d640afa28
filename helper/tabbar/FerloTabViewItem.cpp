/*
 * Holds a label that announces real changes only, and guarded pointers to view and content that
 * turn null when those objects are deleted.
 */
#include "helper/tabbar/FerloTabViewItem.h"

#include "helper/tabbar/FerloTabContent.h"

#include <QWidget>

FerloTabViewItem::FerloTabViewItem(const QString& label, QWidget* view, FerloTabContent* content, QObject* parent)
    : QObject(parent), label_(label), view_(view), content_(content)
{
}

void FerloTabViewItem::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    emit labelChanged();
}
