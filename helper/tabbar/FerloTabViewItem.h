#pragma once

#include "helper/tabbar/FerloTabContent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// One page of a FerloTabView: its label, the widget it shows and, when the
// page has one, the content object whose icon, count and busy state the
// tab bar's cell shows.
class FerloTabViewItem : public QObject {
    Q_OBJECT

public:
    FerloTabViewItem(const QString& label, QWidget* view, FerloTabContent* content = nullptr,
                     QObject* parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString& label);
    QWidget* view() const { return view_; }
    FerloTabContent* content() const { return content_; }

signals:
    void labelChanged();

private:
    QString label_;
    QPointer<QWidget> view_;
    QPointer<FerloTabContent> content_;
};
