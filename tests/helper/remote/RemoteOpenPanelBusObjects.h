#pragma once

#include "helper/remote/FerloRemoteOpenPanelService.h"

#include <QByteArray>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>

namespace remotetest {

// The helper's end as the helper's server passes the request on: the
// caller's unique name comes from the message.
class HelperEnd : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")

public:
    explicit HelperEnd(FerloRemoteOpenPanelService& service) : service_(service) {}

public slots:
    Q_NOREPLY void runRemoteOpenPanelWithServer(const QByteArray& server, const QStringList& completionURLs)
    {
        service_.runRemoteOpenPanelWithServer(server, completionURLs, message().service());
    }

private:
    FerloRemoteOpenPanelService& service_;
};

// The pane's callback proxy: records every answer.
class PaneCallback : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.Ferlo.RemoteOpenPanelCallbackProxy")

public:
    QList<QByteArray> answers;

public slots:
    Q_NOREPLY void serverDataSelected(const QByteArray& server) { answers.append(server); }
};

} // namespace remotetest
