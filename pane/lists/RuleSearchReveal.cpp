/*
 * Moves a splitter pane and a button between two end states. A request is recorded in the members
 * first, then either jumps straight to finish() or starts an animation that feeds apply() and
 * calls finish() when it ends. Both ways meet in finish(), the one place where the effects are
 * removed and the callback runs.
 */
#include "pane/lists/RuleSearchReveal.h"

#include <QGraphicsOpacityEffect>
#include <QSplitter>
#include <QWidget>

#include <cmath>

namespace {

void setOpacity(QWidget* widget, double opacity)
{
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        effect->setOpacity(opacity);
}

} // namespace

ComVantorel_FerloRuleSearchReveal::ComVantorel_FerloRuleSearchReveal(QSplitter* splitter, QWidget* field,
                                                                     QWidget* button, QObject* parent)
    : QObject(parent), splitter_(splitter), field_(field), button_(button)
{
}

void ComVantorel_FerloRuleSearchReveal::reveal(bool show, int width, std::function<void()> done)
{
    // Must come before the members are overwritten: the earlier request would otherwise end with
    // the new direction and width, and its callback would be lost.
    finish();
    shown_ = show;
    width_ = width;
    done_ = std::move(done);
    pending_ = true;
    if (!field_ || !button_ || !splitter_)
        return;
    const bool animates = platform::ui::MotionSetting::animates(motion_) && field_->window()->isVisible();
    if (!animates) {
        finish();
        return;
    }
    // The field may narrow below its usual minimum while it comes and goes.
    fieldMinimum_ = field_->minimumWidth();
    field_->setMinimumWidth(0);
    field_->setGraphicsEffect(new QGraphicsOpacityEffect(field_));
    button_->setGraphicsEffect(new QGraphicsOpacityEffect(button_));
    field_->show();
    button_->show();
    // Sets the starting frame by hand, so that the two widgets just shown do not both appear at
    // full opacity.
    apply(0.0);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { apply(value.toDouble()); });
    connect(animation, &QAbstractAnimation::finished, this, [this, animation] {
        // finish() clears animation_ before stopping it, so a late signal from a replaced
        // animation matches nothing and cannot end the newer step.
        if (animation_ == animation)
            finish();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// `progress` runs from 0 to 1 whichever the way; `shown` is how far in the field is.
void ComVantorel_FerloRuleSearchReveal::apply(double progress)
{
    const double shown = shown_ ? progress : 1.0 - progress;
    setOpacity(field_, shown);
    setOpacity(button_, 1.0 - shown);
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With panes of 300 and 0, a width_ of 120 and `shown` at 0.5, the field gets 60 and the other
    // pane 240; their total stays the same.
    const int fieldWidth = int(std::lround(shown * width_));
    splitter_->setSizes({std::max(0, total - fieldWidth), fieldWidth});
}

void ComVantorel_FerloRuleSearchReveal::finish()
{
    if (QVariantAnimation* running = animation_) {
        animation_ = nullptr;
        running->stop();
        field_->setMinimumWidth(fieldMinimum_);
    }
    if (!pending_ || !field_ || !button_ || !splitter_)
        return;
    // Cleared, and the callback moved out, before anything else runs: a second call does nothing,
    // and a callback may start a new reveal() without its own callback being wiped.
    pending_ = false;
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    field_->setGraphicsEffect(nullptr);
    button_->setGraphicsEffect(nullptr);
    if (shown_) {
        field_->show();
        const QList<int> sizes = splitter_->sizes();
        splitter_->setSizes({std::max(0, sizes.value(0) + sizes.value(1) - width_), width_});
        button_->hide();
    } else {
        button_->show();
        // No sizes are set here, since QSplitter gives a hidden child's space to the others.
        field_->hide();
    }
    if (done)
        done();
}
