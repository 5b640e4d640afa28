#pragma once

#include "tests/support/fake_desktop/PeerRecorder.h"

// The helper's notifier (com.vantorel.FerloNotifier): each notification is
// recorded as its six arguments joined with "|".
class RecordingNotifier : public PeerRecorder {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloNotifier")

public:
    using PeerRecorder::PeerRecorder;

public slots:
    void postNotification(const QString& type, const QString& title, const QString& description, const QString& target,
                          bool sticky, const QString& soundName);
};
