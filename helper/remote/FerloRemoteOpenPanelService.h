#pragma once

#include "helper/remote/FerloRemoteOpenPanelController.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

// The helper's side of the pane's remote-folder requests
// (ComVantorel_FerloHelper::RemoteOpenPanel): it reads what the
// pane sent, runs the request, and answers by calling serverDataSelected on
// the caller's unique bus name. When that name leaves the bus (the pane
// quit) the request's windows close and nobody is answered.
//
// What arrives is hostile input: an archive that is too large or does not
// hold a server, and URLs past the limits, are logged and answered with no
// server before any window opens.
class FerloRemoteOpenPanelService : public QObject {
    Q_OBJECT

public:
    explicit FerloRemoteOpenPanelService(QDBusConnection bus, QObject* parent = nullptr);
    ~FerloRemoteOpenPanelService() override;

    // The server's slot runRemoteOpenPanelWithServer passes the call on, with
    // the caller's unique name (QDBusContext::message().service()).
    void runRemoteOpenPanelWithServer(const QByteArray& serverArchive, const QStringList& completionURLs,
                                      const QString& caller);

    // Calls serverDataSelected at `caller`: the server's archive, or empty
    // for none. False (logged) when the message could not be sent.
    static bool sendServerDataSelected(QDBusConnection bus, const QString& caller,
                                       const FerloRemoteOpenPanelController::ServerDataPtr& server);

    FerloRemoteOpenPanelController& controller() { return controller_; }

private:
    void callerVanished(const QString& caller);

    QDBusConnection bus_;
    QDBusServiceWatcher* callerWatcher_ = nullptr;
    QString caller_;
    FerloRemoteOpenPanelController controller_;
};
