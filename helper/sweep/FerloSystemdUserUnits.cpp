/*
 * Turns a desktop entry's path into the name of its autostart unit, and asks the user's service
 * manager over D-Bus to stop, disable or enable units. The three requests build their argument
 * lists and go through call(), which blocks for the reply and turns an error reply into the
 * caller's Error.
 */
#include "helper/sweep/FerloSystemdUserUnits.h"

#include <QDBusMessage>
#include <QFileInfo>

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");

// systemd's escaping of a unit-name part: "/" becomes "-", and anything but
// letters, digits, ":", "_" and "." (or a leading ".") becomes "\xNN".
QString escapedUnitPart(const QString& text)
{
    QString escaped;
    const QByteArray bytes = text.toUtf8();
    for (qsizetype index = 0; index < bytes.size(); ++index) {
        const char c = bytes.at(index);
        // The index test singles out a leading ".", which is escaped: ".foo" gives "\x2efoo",
        // while "a.b" stays as it is.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                           c == '_' || (c == '.' && index > 0);
        // Escaping works on UTF-8 bytes, so "my-app" becomes "my\x2dapp" and one accented letter
        // becomes two escapes. The cast to uchar keeps bytes above 127 from turning negative where
        // char is signed.
        if (c == '/')
            escaped += QLatin1Char('-');
        else if (plain)
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

} // namespace

QString FerloSystemdUserUnits::autostartUnitName(const QString& desktopEntryPath)
{
    QString id = QFileInfo(desktopEntryPath).fileName();
    // Only one ".desktop" suffix (8 characters) goes.
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return QStringLiteral("app-%1@autostart.service").arg(escapedUnitPart(id));
}

bool FerloSystemdUserUnits::call(const QString& method, const QVariantList& arguments, platform::Error* error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(systemdService, systemdPath, managerInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return platform::fail(error, {reply.errorName(), 0, reply.errorMessage()});
    return true;
}

bool FerloSystemdUserUnits::stopUnit(const QString& unitName, platform::Error* error)
{
    // systemd answers once the stop job is queued, so true does not mean that the unit has already
    // stopped.
    return call(QStringLiteral("StopUnit"), {unitName, QStringLiteral("replace")}, error);
}

bool FerloSystemdUserUnits::disableUnitFile(const QString& unitName, platform::Error* error)
{
    return call(QStringLiteral("DisableUnitFiles"), {QStringList{unitName}, false}, error);
}

bool FerloSystemdUserUnits::enableUnitFile(const QString& unitName, platform::Error* error)
{
    // Reload is sent only after enabling succeeded. If Reload itself fails, the result is false
    // although the unit file is already enabled.
    return call(QStringLiteral("EnableUnitFiles"), {QStringList{unitName}, false, false}, error) &&
           call(QStringLiteral("Reload"), {}, error);
}
