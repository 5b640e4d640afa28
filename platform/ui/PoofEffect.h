#pragma once

#include <QWidget>

namespace platform::ui {
class MotionSetting;
}

// A small puff of smoke that swells and fades at one point of the screen,
// then removes itself: the Info tab's icon plays three of them when clicked.
// It is drawn inside the window, on top of its controls, as windows of their
// own cannot be placed at a point of the screen everywhere (Wayland). A
// puff is nothing but motion: where the desktop asks for less, none shows.
class ComVantorel_FerloPoofEffect : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    static constexpr int durationMs = 250;
    static constexpr int size = 48;

    // A puff in `window` centred on `globalCenter`, started at once; none
    // (null) when `motion` (none: animate) asks for reduced motion.
    static ComVantorel_FerloPoofEffect* showAt(QWidget* window, const QPoint& globalCenter,
                                               const platform::ui::MotionSetting* motion = nullptr);

    qreal progress() const { return progress_; }
    void setProgress(qreal progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ComVantorel_FerloPoofEffect(QWidget* parent = nullptr);

    qreal progress_ = 0.0;
};
