#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;

namespace platform::ui {
class MotionSetting;
}

// Brings the sheet's whole-rule badge and message in and out beside the
// preview button. They sit left of the button in its bar, the message 8 px
// from it and the badge 2 px left of the message, so the message's width is
// what moves the badge.
//
// Show: from hidden, both start transparent with the message 10 px wide and
// fade in while the message opens to the width its text needs; when they are
// already shown the message just takes the width of its new text. Hide
// (only what is shown): both fade out while the message closes to nothing,
// the badge following it to the button, and are hidden at the end.
//
// Nothing moves where the motion setting asks for less (the end state is set
// at once); holding Shift when a change starts makes it ten times slower, to
// watch it. Tests step the animation through its current time.
class ComVantorel_FerloPreviewStatusReveal : public QObject {
    Q_OBJECT

public:
    static constexpr int durationMs = 200;
    // The message's width when a show starts from hidden.
    static constexpr int startWidth = 10;

    ComVantorel_FerloPreviewStatusReveal(QLabel* badge, QLabel* message, QObject* parent = nullptr);

    // Asked at each change, so a later change of setting counts (null: animate).
    void setMotionSource(std::function<const platform::ui::MotionSetting*()> motion) { motion_ = std::move(motion); }
    // Whether the user holds Shift (the application's modifiers unless set).
    void setSlowMotionCheck(std::function<bool()> slow) { slow_ = std::move(slow); }

    void show();
    void hide();
    // What the last change asked for, whether or not it has ended.
    bool isShown() const { return shown_; }
    // The change under way; null when none is.
    QVariantAnimation* animation() const { return animation_; }
    // How opaque the badge and the message are now (0 to 1).
    qreal opacity() const;

private:
    struct Frame {
        qreal opacity;
        int width;
    };
    void animate(Frame to, std::function<void()> done);
    void apply(Frame frame);
    Frame current() const;
    bool reduced() const;
    int fittedWidth() const;

    QLabel* badge_;
    QLabel* message_;
    QGraphicsOpacityEffect* badgeEffect_;
    QGraphicsOpacityEffect* messageEffect_;
    std::function<const platform::ui::MotionSetting*()> motion_;
    std::function<bool()> slow_;
    QPointer<QVariantAnimation> animation_;
    bool shown_ = false;
};
