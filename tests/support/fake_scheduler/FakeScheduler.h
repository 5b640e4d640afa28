#pragma once

#include "platform/core/Value.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

// A scheduler that answers the worker's three calls the way the helper's
// does (interface com.vantorel.FerloHelper, ComVantorel_FerloHelper)
// and records what it was sent. Its answers are set on the command line of
// the program `fake_scheduler`:
//
//   --record <file>        every call appended as one line to <file>:
//                          "lastFileEventForPath <path> <folder>", "isRunning",
//                          "updateSchedulingForFolder <folder>"; the metrics of
//                          the last update are written as an XML property list
//                          to <file>.metrics.plist (the path set as its description)
//   --events none|abort|silent|<path>   the answer to lastFileEventForPath:
//                          {} (default), {"abort": true}, no answer at all
//                          (the caller times out), or that path changed (depth -1)
//   --running yes|no|silent             the answer to isRunning (default yes)
//   --notifier yes         also serves the notifier (FakeNotifier), recording
//                          into the same file
//
// When the server is published the program prints "ready" on standard
// output; each call is also printed there as it arrives, so a test can wait
// for a worker to reach a call. The program ends when its bus goes away or
// standard input closes.
class FakeScheduler : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    struct Answers {
        QString events = QStringLiteral("none");
        QString running = QStringLiteral("yes");
        QString recordPath;
    };

    explicit FakeScheduler(Answers answers, QObject* parent = nullptr);

public slots:
    QVariantMap lastFileEventForPath(const QString& path, const QString& folderIdentifier);
    bool isRunning();
    void updateSchedulingForFolder(const QString& folderIdentifier, const QVariantMap& metrics);

private:
    void record(const QString& line);

    Answers answers_;
};
