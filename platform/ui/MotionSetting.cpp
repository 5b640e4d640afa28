/*
 * Decides whether widgets may animate and announces changes of the reduced-motion choice.
 */
#include "platform/ui/MotionSetting.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace platform::ui {

void MotionSetting::setReduced(bool reduced)
{
    if (reduced == reduced_)
        return;
    reduced_ = reduced;
    emit changed(reduced);
}

bool MotionSetting::animates(const MotionSetting* setting, const QWidget& widget)
{
    if (!animates(setting))
        return false;
    // Reached only when motion is not reduced, so a forced true cannot override that choice.
    if (setting && setting->desktopAllowsAnimations_)
        return *setting->desktopAllowsAnimations_;
    return desktopAllowsAnimations(widget);
}

bool MotionSetting::desktopAllowsAnimations(const QWidget& widget)
{
    // A style that answers a duration of 0 switches animation off.
    return QApplication::isEffectEnabled(Qt::UI_General)
        && widget.style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, &widget) > 0;
}

} // namespace platform::ui
