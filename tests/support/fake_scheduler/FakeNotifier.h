#pragma once

#include <QObject>
#include <QtDBus/qtdbusglobal.h>
#include <QString>

// A stand-in for the helper's notifier (interface com.vantorel.FerloNotifier,
// ComVantorel_FerloHelper): every notification posted to it is
// printed on standard output and appended to the record file as one line
// "postNotification <event type>|<title>|<description>|<target>".
class FakeNotifier : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloNotifier")

public:
    explicit FakeNotifier(QString recordPath, QObject* parent = nullptr);

public slots:
    Q_NOREPLY void postNotification(const QString& eventType, const QString& title, const QString& description,
                                    const QString& target, bool sticky, const QString& soundName);

private:
    QString recordPath_;
};
