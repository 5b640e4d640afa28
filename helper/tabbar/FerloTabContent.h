#pragma once

#include <QIcon>
#include <QObject>

// What a tab shows about its content beside the label: an icon, a count
// badge and a busy indicator. A tab view item may carry one; the tab bar
// follows contentChanged to lay its cells out again.
class FerloTabContent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A null icon means the cell shows none.
    virtual QIcon icon() const { return {}; }
    // 0 hides the badge.
    virtual int objectCount() const { return 0; }
    virtual bool isProcessing() const { return false; }

signals:
    void contentChanged();
};
