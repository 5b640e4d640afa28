#pragma once

#include "platform/ui/MotionSetting.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTabWidget;

// Switching the settings window's tabs. Each page is brought up to date as
// it is selected (the page is refreshed before the event loop first paints
// it), and the change slides: the old page leaves towards the side away
// from the new tab while the new page comes in from the other side, over
// 0.25 s. No slide when the desktop asks for no animations: Qt's general UI
// effects are off (the platform theme follows the desktop's setting, e.g.
// GNOME's "enable-animations"), the style's widget animation time is 0, or
// the motion setting bound to the switcher asks for reduced motion.
class ComVantorel_FerloTabSwitcher : public QObject {
    Q_OBJECT
public:
    static constexpr int slideDurationMs = 250;
    // Refreshes the page with that identifier (its object name).
    using Refresh = std::function<void(const QString& identifier)>;

    ComVantorel_FerloTabSwitcher(QTabWidget* tabs, Refresh refresh);

    // The setting the slide follows besides Qt's effects; none: those alone.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }
    // The slide running now, none when there is none.
    QAbstractAnimation* currentAnimation() const
    {
        return animation_ && animation_->state() == QAbstractAnimation::Running ? animation_.data() : nullptr;
    }

private:
    void currentChanged(int index);
    void slide(int fromIndex, int toIndex);

    QTabWidget* tabs_;
    Refresh refresh_;
    QPointer<const platform::ui::MotionSetting> motion_;
    int shownIndex_ = -1;
    QPointer<QAbstractAnimation> animation_;
    QPointer<QLabel> leaving_;
};
