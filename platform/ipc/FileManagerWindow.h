#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

// The desktop's file manager as freedesktop.org names it
// (org.freedesktop.FileManager1), asked to show items selected in their
// folder. Every place that reveals a file asks through here, so they all
// send the same call with the same URI form.
class FileManagerWindow {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interface = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString showItemsMethod = QStringLiteral("ShowItems");

    FileManagerWindow() = delete;

    // The arguments of "ShowItems": the paths as fully encoded file URIs (a
    // "#" or "%" in a name stays part of it) and no start-up notification.
    static QVariantList showItemsArguments(const QStringList& paths);
    // The whole call, for a connection's send() or call().
    static QDBusMessage showItemsCall(const QStringList& paths);
    // Whether a file manager runs on `bus` or the bus can start one.
    static bool isAvailable(const QDBusConnection& bus);
};

} // namespace platform
