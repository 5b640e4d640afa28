#include "platform/ui/MotionSetting.h"

namespace platform::ui {

void MotionSetting::setReduced(bool reduced)
{
    if (reduced == reduced_)
        return;
    reduced_ = reduced;
    emit changed(reduced);
}

} // namespace platform::ui
