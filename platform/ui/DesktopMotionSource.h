#pragma once

#include "platform/ui/MotionSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

namespace platform::ui {

// Follows the desktop's wish for less motion, read through the settings
// portal on `bus`, into a MotionSetting: GNOME's enable-animations and
// KDE's animation duration factor (0 turns animations off). Until the
// portal answers, and when there is none, the setting keeps what the
// program's preference put there. Nothing waits: the reads are answered on
// later turns of the event loop, and changes arrive by signal.
class DesktopMotionSource : public QObject {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    DesktopMotionSource(QDBusConnection bus, MotionSetting* setting, QObject* parent = nullptr);

    // Reads the desktop's settings once and follows their changes.
    void start();
    // True while a read has not been answered.
    bool isReading() const { return pendingReads_ > 0; }

    // Whether `value` of `key` in `group` asks for reduced motion; nothing
    // for keys that do not speak of motion.
    static std::optional<bool> reducedFor(const QString& group, const QString& key, const QVariant& value);

private slots:
    void settingChangedMessage(const QDBusMessage& message);

private:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);
    void read(const QString& group, const QString& key);

    QDBusConnection bus_;
    QPointer<MotionSetting> setting_;
    int pendingReads_ = 0;
};

} // namespace platform::ui
