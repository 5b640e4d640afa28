#pragma once

#include <QObject>

#include <optional>

class QWidget;

namespace platform::ui {

// Whether the kit's widgets animate: the desktop's reduced-motion setting, or
// the user's preference where the desktop has none, is handed to one of
// these and every widget bound to it follows. A widget bound to none
// animates.
class MotionSetting : public QObject {
    Q_OBJECT

public:
    explicit MotionSetting(QObject* parent = nullptr) : QObject(parent) {}

    bool reduced() const { return reduced_; }
    void setReduced(bool reduced);

    // True when a widget bound to `setting` (which may be null) animates.
    static bool animates(const MotionSetting* setting) { return !setting || !setting->reduced(); }
    // The same for `widget`, which the desktop's own effects must allow as
    // well: Qt's general UI effects are on (the platform theme follows the
    // desktop, e.g. GNOME's "enable-animations") and the widget's style
    // gives widget animations some time.
    static bool animates(const MotionSetting* setting, const QWidget& widget);

    // Tests decide instead of the desktop's effects for the widgets bound
    // to this setting; nothing: the desktop decides.
    void setDesktopAllowsAnimations(std::optional<bool> allows) { desktopAllowsAnimations_ = allows; }

signals:
    void changed(bool reduced);

private:
    static bool desktopAllowsAnimations(const QWidget& widget);

    bool reduced_ = false;
    std::optional<bool> desktopAllowsAnimations_;
};

} // namespace platform::ui
