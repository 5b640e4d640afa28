/*
 * Drives opacity and maximum width of two labels together as one frame. show() and hide() pick a
 * target frame, animate() moves there from whatever current() reports, and apply() is where each
 * step reaches the widgets. An interrupted change is dropped without its closing step, so the
 * latest call decides how the labels end up.
 */
#include "pane/editor/preview/PreviewStatusReveal.h"

#include "platform/ui/MotionSetting.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

namespace {

QGraphicsOpacityEffect* opacityEffectOn(QLabel* label)
{
    auto* effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(1.0);
    label->setGraphicsEffect(effect);
    return effect;
}

} // namespace

ComVantorel_FerloPreviewStatusReveal::ComVantorel_FerloPreviewStatusReveal(QLabel* badge, QLabel* message,
                                                                           QObject* parent)
    : QObject(parent), badge_(badge), message_(message), badgeEffect_(opacityEffectOn(badge)),
      messageEffect_(opacityEffectOn(message)),
      slow_([] { return QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); })
{
}

qreal ComVantorel_FerloPreviewStatusReveal::opacity() const
{
    return messageEffect_->opacity();
}

void ComVantorel_FerloPreviewStatusReveal::show()
{
    shown_ = true;
    // isHidden() is the explicit flag, so a badge in a window not yet on screen still counts as
    // shown. During a hide it is not set yet, and a show then turns back from the present frame.
    if (badge_->isHidden()) {
        apply({0.0, startWidth});
        badge_->show();
        message_->show();
    }
    // Open to the text's width, then let the label follow later texts.
    animate({1.0, fittedWidth()}, [this] { message_->setMaximumWidth(QWIDGETSIZE_MAX); });
}

void ComVantorel_FerloPreviewStatusReveal::hide()
{
    shown_ = false;
    if (badge_->isHidden())
        return;
    animate({0.0, 0}, [this] {
        badge_->hide();
        message_->hide();
        // Resets the labels while they are hidden, so opacity() reads 1 after a finished hide; the
        // next show sets its own starting frame.
        apply({1.0, QWIDGETSIZE_MAX});
    });
}

void ComVantorel_FerloPreviewStatusReveal::animate(Frame to, std::function<void()> done)
{
    // A change under way gives way to the new one, from where it got to.
    if (animation_) {
        // Disconnected before it is stopped, so the old closing step cannot run: a hide overtaken
        // by a show would otherwise still hide the labels.
        animation_->disconnect(this);
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    const Frame from = current();
    // Nothing to move (a result like the last one) or nothing may move.
    if (reduced() || (qFuzzyCompare(from.opacity, to.opacity) && from.width == to.width)) {
        apply(to);
        done();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation_ = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(slow_ && slow_() ? durationMs * 10 : durationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const qreal progress = value.toReal();
        // Both parts move by the same progress: from width 10 to 110, progress 0.5 gives 60.
        apply({from.opacity + (to.opacity - from.opacity) * progress,
               from.width + qRound((to.width - from.width) * progress)});
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, to, done = std::move(done)] {
        animation_ = nullptr;
        apply(to);
        animation->deleteLater();
        done();
    });
    animation->start();
}

void ComVantorel_FerloPreviewStatusReveal::apply(Frame frame)
{
    badgeEffect_->setOpacity(frame.opacity);
    messageEffect_->setOpacity(frame.opacity);
    message_->setMaximumWidth(frame.width);
}

ComVantorel_FerloPreviewStatusReveal::Frame ComVantorel_FerloPreviewStatusReveal::current() const
{
    // The maximum is huge once a show has ended, so the laid-out width counts then; animating down
    // from the maximum would show no change until near the end. Right after the start frame the
    // maximum of 10 wins over a width the layout has not updated yet.
    return {messageEffect_->opacity(), qMin(message_->maximumWidth(), qMax(message_->width(), startWidth))};
}

bool ComVantorel_FerloPreviewStatusReveal::reduced() const
{
    return !platform::ui::MotionSetting::animates(motion_ ? motion_() : nullptr);
}

int ComVantorel_FerloPreviewStatusReveal::fittedWidth() const
{
    return message_->sizeHint().width();
}
