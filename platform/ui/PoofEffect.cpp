/*
 * Plays a short puff as a child widget of the window. showAt() places it and starts an animation
 * of the progress property from 0 to 1; each step goes through setProgress(), which asks for a
 * repaint, and paintEvent() works out size, place and opacity from that value alone. The end of
 * the animation closes the widget, which deletes it.
 */
#include "platform/ui/PoofEffect.h"

#include "platform/ui/MotionSetting.h"

#include <QPainter>
#include <QPropertyAnimation>

ComVantorel_FerloPoofEffect::ComVantorel_FerloPoofEffect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FerloPoof"));
    // The puff lies above the window's controls, so clicks have to pass through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size, size);
}

ComVantorel_FerloPoofEffect* ComVantorel_FerloPoofEffect::showAt(QWidget* window, const QPoint& globalCenter,
                                                                 const platform::ui::MotionSetting* motion)
{
    if (!platform::ui::MotionSetting::animates(motion))
        return nullptr;
    auto* poof = new ComVantorel_FerloPoofEffect(window);
    // Moves from centre to top left corner: a centre at (100, 100) in the window puts the widget
    // at (76, 76).
    poof->move(window->mapFromGlobal(globalCenter) - QPoint(size / 2, size / 2));
    poof->raise();
    poof->show();
    // Being a child of the puff, the animation goes with it, also when the window is destroyed
    // midway.
    auto* animation = new QPropertyAnimation(poof, "progress", poof);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, poof, &QWidget::close);
    animation->start();
    return poof;
}

void ComVantorel_FerloPoofEffect::setProgress(qreal progress)
{
    progress_ = progress;
    update();
}

void ComVantorel_FerloPoofEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor smoke = palette().color(QPalette::Mid);
    smoke.setAlphaF(float(0.8 * (1.0 - progress_)));
    painter.setBrush(smoke);
    // Four puffs drifting apart as they grow.
    const qreal radius = size * (0.15 + 0.2 * progress_);
    // The radius grows from 7.2 to 16.8 while the spread goes from 0 to 9.6 along each axis. At
    // progress 0.5 the radius is 12 and the spread 4.8, so the centres lie at 19.2 and 28.8.
    const qreal spread = size * 0.2 * progress_;
    const QPointF center(size / 2.0, size / 2.0);
    for (const QPointF direction : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
        painter.drawEllipse(center + direction * spread, radius, radius);
}
