#pragma once

#include "platform/core/Error.h"

#include <QDBusConnection>
#include <QString>

// The user's service manager (org.freedesktop.systemd1 on the session bus),
// for the login items and jobs that app sweep moves: a job is stopped and
// disabled before its unit file leaves, and enabled again when it comes
// back; a login item's running instance (the unit the autostart generator
// made of its entry) is stopped. Every call waits at most callTimeoutMs.
class FerloSystemdUserUnits {
public:
    static constexpr int callTimeoutMs = 10000;

    explicit FerloSystemdUserUnits(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The unit of an autostart entry: "app-<escaped id>@autostart.service",
    // the id being the entry's file name without ".desktop".
    static QString autostartUnitName(const QString& desktopEntryPath);

    bool stopUnit(const QString& unitName, platform::Error* error);
    bool disableUnitFile(const QString& unitName, platform::Error* error);
    // Enables the unit and has the manager read its files again.
    bool enableUnitFile(const QString& unitName, platform::Error* error);

private:
    bool call(const QString& method, const QVariantList& arguments, platform::Error* error);

    QDBusConnection bus_;
};
