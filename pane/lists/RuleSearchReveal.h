#pragma once

#include "platform/ui/MotionSetting.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QSplitter;
class QWidget;

// Shows and hides the rule search field beside its button in one eased-in
// step: showing widens the field's side of the splitter to the field's
// width, fades the field in and the button out; hiding does the reverse.
// The step lasts `duration` while the window shows and the motion setting
// lets widgets animate, and takes no time otherwise (the end state at once).
// A new request first completes the one under way.
//
// Main thread only.
class ComVantorel_FerloRuleSearchReveal final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloRuleSearchReveal)

public:
    static constexpr int duration = 200; // ms, as a splitter pane opens

    ComVantorel_FerloRuleSearchReveal(QSplitter* splitter, QWidget* field, QWidget* button, QObject* parent = nullptr);

    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }

    // Shows (`show`) the field at `width`, or hides it; `done` runs once the
    // end state is reached (at once when nothing animates).
    void reveal(bool show, int width, std::function<void()> done);
    // Whether the field is shown or on its way in.
    bool isShown() const { return shown_; }
    // The step under way, none when none: its state drives the widgets.
    QVariantAnimation* animation() const { return animation_; }
    // Reaches the end state of the step under way at once.
    void finish();

private:
    void apply(double progress);

    QPointer<QSplitter> splitter_;
    QPointer<QWidget> field_;
    QPointer<QWidget> button_;
    QPointer<const platform::ui::MotionSetting> motion_;
    QPointer<QVariantAnimation> animation_;
    std::function<void()> done_;
    bool pending_ = false; // an end state not yet reached
    bool shown_ = false;
    int width_ = 0;
    int fieldMinimum_ = 0;
};
