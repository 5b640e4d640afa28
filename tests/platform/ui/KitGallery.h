#pragma once

#include <QWidget>

namespace platform::ui {

class Popover;

// A window that shows every piece of the kit with realistic content: a
// tiled view with nested rows, the colour picker, a value display with
// chips, and a popover open on its anchor.
class KitGallery : public QWidget {
public:
    KitGallery();

    // Opens the popover on its anchor; call once the window is shown.
    void openPopover();

private:
    QWidget* anchor_ = nullptr;
    Popover* popover_ = nullptr;
};

} // namespace platform::ui
