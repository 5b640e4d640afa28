#pragma once

#include "helper/remote/FerloRemoteOpenPanelController.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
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
//
// It also serves a request object of its own (RemoteOpenPanel::panelPath,
// once registerObject has published it), where the pane names its window,
// which the request's windows then follow.
class FerloRemoteOpenPanelService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.Ferlo.RemoteOpenPanel")

public:
    explicit FerloRemoteOpenPanelService(QDBusConnection bus, QObject* parent = nullptr);
    ~FerloRemoteOpenPanelService() override;

    // Publishes the request object on the bus.
    bool registerObject(platform::Error* error = nullptr);
    // The setting the windows' motion follows (may be none).
    void setMotionSetting(const platform::ui::MotionSetting* setting) { controller_.setMotionSetting(setting); }

    // The server's slot runRemoteOpenPanelWithServer passes the call on, with
    // the caller's unique name (QDBusContext::message().service()) and, when
    // the caller named it, its window.
    void runRemoteOpenPanelWithServer(const QByteArray& serverArchive, const QStringList& completionURLs,
                                      const QString& caller, WId window = 0);

public slots:
    // The request object's methods (ComVantorel_FerloHelper::RemoteOpenPanel).
    Q_SCRIPTABLE void runRemoteOpenPanelForWindow(const QByteArray& serverArchive, const QStringList& completionURLs,
                                                  qulonglong window);
    Q_SCRIPTABLE Q_NOREPLY void raiseRemoteOpenPanel();
    // The caller's window was minimised or hidden / came back.
    Q_SCRIPTABLE Q_NOREPLY void appDidHide();
    Q_SCRIPTABLE Q_NOREPLY void appDidUnhide();

    // Calls serverDataSelected at `caller`: the server's archive, or empty
    // for none. False (logged) when the message could not be sent.
    static bool sendServerDataSelected(QDBusConnection bus, const QString& caller,
                                       const FerloRemoteOpenPanelController::ServerDataPtr& server);

    FerloRemoteOpenPanelController& controller() { return controller_; }

private:
    void callerVanished(const QString& caller);
    // Whether the message being served comes from the pane whose request is under way.
    bool fromCaller() const;

    QDBusConnection bus_;
    QDBusServiceWatcher* callerWatcher_ = nullptr;
    QString caller_;
    FerloRemoteOpenPanelController controller_;
};
