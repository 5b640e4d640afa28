#pragma once

#include <QString>

// The D-Bus interface of the helper's notifier server as the worker's event
// logger, the pane and the helper use it. Bus name and object path are those
// of ComVantorel_FerloCommon (notifierServerName, notifierObjectPath):
//
// Notifier ("com.vantorel.FerloNotifier" at notifierObjectPath):
//   postNotification(s eventType, s title, s description, s target, b sticky, s soundName), one-way
//   isGrowlInstalled() -> b, always false: there is no third-party notifier here
class ComVantorel_FerloNotifier {
public:
    ComVantorel_FerloNotifier() = delete;

    static inline const QString postNotification = QStringLiteral("postNotification");

    // The introspection XML that the notifier's server exports.
    static const char* introspection();
};
