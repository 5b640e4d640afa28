#pragma once

#include <QObject>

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

signals:
    void changed(bool reduced);

private:
    bool reduced_ = false;
};

} // namespace platform::ui
