#pragma once

#include "tests/support/fake_desktop/PeerRecorder.h"

// The file manager (org.freedesktop.FileManager1): each ShowItems call is
// recorded as "ShowItems <uri> <uri> ...".
class RecordingFileManager : public PeerRecorder {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    using PeerRecorder::PeerRecorder;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
};
