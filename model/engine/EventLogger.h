#pragma once

#include "platform/core/Value.h"
#include "platform/ipc/DBusProxy.h"

#include <QString>

#include <memory>
#include <optional>

class ComVantorel_FerloFileData;

// The one event logger of a worker run: whatever the run wants the user to
// know goes to the shared log as "[<event type>] <title>: <text>" and, as a
// user notification, to the helper's notifier ("com.vantorel.FerloNotifier",
// one-way calls: the worker never waits for the helper). When no notifier
// is on the bus at creation, notifications are dropped without any cost.
//
// Messages are written in a small format language: "%@" takes the next
// object, "%<n>$@" the n-th (1-based); any other "%" stays as it is. Files
// and folders render as full paths in the log and as display names in the
// notification; strings as themselves and as their last path component;
// dictionaries by their "path" and "displayName"; file aliases by their path.
//
// Error throttling: an error about a file whose message equals the last one
// notified for it within errorFrequency seconds ("ErrorNotificationFrequency";
// 86400 for a stored value that is not a number; 0 when absent: then an
// unchanged message is notified once) is only logged. The throttle keeps its
// own time in the file's record ("Last Error Notification Time"), apart from
// the execution-error times, so that an error notice never makes a
// completed action run again.
//
// Event types: "File Event", "Error", "Trash Event". Destination mask: 0x1
// log line, 0x2 notification.
class ComVantorel_FerloEventLogger {
public:
    static inline const QString fileEvent = QStringLiteral("File Event");
    static inline const QString errorEvent = QStringLiteral("Error");
    static inline const QString trashEvent = QStringLiteral("Trash Event");
    static inline const QString lastErrorNotificationTimeKey = QStringLiteral("Last Error Notification Time");
    static constexpr quint32 logDestination = 0x1;
    static constexpr quint32 notificationDestination = 0x2;
    static constexpr quint32 allDestinations = 0xFFFFFFFF;
    static constexpr quint32 allButNotification = 0xFFFFFFFD;
    static constexpr qint64 defaultErrorFrequency = 86400;

    // Connects to the notifier (once) and reads the error frequency.
    ComVantorel_FerloEventLogger();

    bool throttlesErrors() const { return throttleErrors_; }
    void setThrottlesErrors(bool on) { throttleErrors_ = on; }
    qint64 errorFrequency() const { return errorFrequency_; }
    bool hasNotifier() const { return proxy_.has_value(); }
    // The destinations of the last event logged.
    quint32 lastDestinationMask() const { return lastMask_; }

    void logEvent(const QString& type, const QString& title, const QString& description);
    void logEvent(const QString& type, const QString& title, const QString& description, const platform::Value& target);
    void logEvent(const QString& type, const QString& title, const QString& descriptionFormat,
                  const platform::Array& objects, const platform::Value& target,
                  quint32 destinationMask = allDestinations, bool sticky = false, const QString& soundName = QString());

    // "File Event" about one file, the file being the only object.
    void logSingleFileEventWithTitle(const QString& title, const QString& descriptionFormat,
                                     const std::shared_ptr<ComVantorel_FerloFileData>& file);
    bool logSingleFileErrorEventWithTitle(const QString& title, const QString& descriptionFormat,
                                          const std::shared_ptr<ComVantorel_FerloFileData>& file);
    // An "Error" about `file`, throttled as above; answers whether the file
    // was file data (whose record then holds the message and time).
    bool logFileErrorEventWithTitle(const QString& title, const QString& descriptionFormat,
                                    const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                    const platform::Array& objects);

    // Renders a format with its objects (see above); `verbose` for the log.
    static QString _formatString(const QString& format, const platform::Array& objects, bool verbose);

private:
    // The start of the log line of the event logged last, "[<type>] <title>: ",
    // kept with the type and title it was made of: the events of a run repeat
    // a few kinds and titles (an action kind reports with one), so the start
    // is made again only when they change.
    const QString& lineStart(const QString& type, const QString& title);

    std::optional<platform::DBusProxy> proxy_;
    QString startType_;
    QString startTitle_;
    QString lineStart_;
    bool throttleErrors_ = true;
    qint64 errorFrequency_ = 0;
    quint32 lastMask_ = 0;
};
