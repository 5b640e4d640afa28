#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Records what it is sent; records() answers the lines so far. Calls from one
// connection arrive in order, so a test that asks records() after a one-way
// call on the same connection sees that call.
class PeerRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    QStringList records() const { return records_; }

protected:
    void record(const QString& line) { records_.append(line); }

private:
    QStringList records_;
};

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
