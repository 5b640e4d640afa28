#include "platform/ui/TabSwitcher.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTabWidget>

#include <utility>

ComVantorel_FerloTabSwitcher::ComVantorel_FerloTabSwitcher(QTabWidget* tabs, Refresh refresh)
    : QObject(tabs), tabs_(tabs), refresh_(std::move(refresh)), shownIndex_(tabs->currentIndex())
{
    connect(tabs_, &QTabWidget::currentChanged, this, &ComVantorel_FerloTabSwitcher::currentChanged);
}

void ComVantorel_FerloTabSwitcher::currentChanged(int index)
{
    const int previous = std::exchange(shownIndex_, index);
    if (index < 0)
        return;
    if (refresh_)
        refresh_(tabs_->widget(index)->objectName());
    if (previous >= 0 && previous != index && tabs_->isVisible()
        && platform::ui::MotionSetting::animates(motion_, *tabs_))
        slide(previous, index);
}

void ComVantorel_FerloTabSwitcher::slide(int fromIndex, int toIndex)
{
    // A slide still running ends where it was going.
    if (animation_)
        animation_->setCurrentTime(animation_->totalDuration());
    delete leaving_;
    QWidget* incoming = tabs_->widget(toIndex);
    QWidget* outgoing = tabs_->widget(fromIndex);
    QWidget* stack = incoming->parentWidget();
    const int width = stack->width();
    // The new tab lies to the right: the old page leaves to the left and
    // the new one comes in from the right; mirrored otherwise.
    const int direction = toIndex > fromIndex ? 1 : -1;

    // The stack shows one page only: the old one leaves as a picture.
    auto* picture = new QLabel(stack);
    picture->setObjectName(QStringLiteral("LeavingTabPage"));
    picture->setPixmap(outgoing->grab());
    picture->setGeometry(incoming->geometry());
    picture->show();
    leaving_ = picture;

    auto* group = new QParallelAnimationGroup(this);
    auto* out = new QPropertyAnimation(picture, "pos", group);
    out->setDuration(slideDurationMs);
    out->setStartValue(incoming->pos());
    out->setEndValue(incoming->pos() - QPoint(direction * width, 0));
    auto* in = new QPropertyAnimation(incoming, "pos", group);
    in->setDuration(slideDurationMs);
    in->setStartValue(incoming->pos() + QPoint(direction * width, 0));
    in->setEndValue(incoming->pos());
    group->addAnimation(out);
    group->addAnimation(in);
    connect(group, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
