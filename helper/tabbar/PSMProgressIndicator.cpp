/*
 * Draws twelve fading spokes and turns them with a timer. setShownWanted() only records the wish
 * and signals it; showing the widget and starting the timer are separate calls.
 */
#include "helper/tabbar/PSMProgressIndicator.h"

#include <QPainter>
#include <QPalette>
#include <QTimerEvent>

PSMProgressIndicator::PSMProgressIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PSMProgressIndicator::setShownWanted(bool shown)
{
    if (shown == shownWanted_)
        return;
    shownWanted_ = shown;
    emit visibilityWanted();
}

void PSMProgressIndicator::startAnimation()
{
    timer_.start(100, this);
}

void PSMProgressIndicator::stopAnimation()
{
    timer_.stop();
}

void PSMProgressIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId())
        return QWidget::timerEvent(event);
    // Twelve steps of 100 ms make one turn in 1.2 seconds.
    phase_ = (phase_ + 1) % 12;
    update();
}

void PSMProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < 12; ++spoke) {
        QColor color = ink;
        // At phase 0, spoke 0 has opacity 0.15 and spoke 11 has 1; at phase 1 the full one is
        // spoke 0. Adding 12 keeps the remainder from going negative.
        color.setAlphaF(0.15f + 0.85f * float((spoke + 12 - phase_) % 12) / 11.0f);
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, 3.5), QPointF(0, 7));
        painter.rotate(30);
    }
}
