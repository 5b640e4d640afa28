#pragma once

#include "platform/core/Value.h"

#include <QList>
#include <QObject>

// The objects listed by one or more pop-up controllers (the sheet's recent
// destination folders, the kinds used in any rule). Every controller linked to
// the list sees the same contents; a controller that changes it on its own
// initiative announces that with changed(), the
// "FerloPopUpController_ObjectListChangedNotification" of this system, and the
// other linked controllers rebuild their menus.
class ComVantorel_FerloPopUpObjectList : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QList<platform::Value> items;

    // Announces a change made by `sender` (which ignores its own announcement).
    void announceChange(const QObject* sender) { emit changed(sender); }

signals:
    void changed(const QObject* sender);
};
