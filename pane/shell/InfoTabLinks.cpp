// The Info tab's program icon with its egg, the version, the links to the
// web site and to support, and the system profile sheet.
#include "pane/shell/InfoTab.h"

#include "model/files/Common.h"
#include "platform/ui/ModifierKeySwapper.h"
#include "pane/shell/Pref.h"
#include "pane/shell/SystemProfileController.h"
#include "pane/shell/WebAddresses.h"
#include "platform/core/Clock.h"
#include "platform/ui/PoofEffect.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

// Adds the tab's top row to the given layout: icon, version text and the two link buttons. icon_
// is kept as a member because egg() compares the sender with it and eggTimerFired() reads its
// place on the screen.
void ComVantorel_FerloInfoTab::makeHeader(QLayout* layout)
{
    auto* header = new QHBoxLayout();
    icon_ = new QToolButton();
    icon_->setObjectName(QStringLiteral("FerloIcon"));
    icon_->setAutoRaise(true);
    icon_->setIcon(QIcon::fromTheme(
        QStringLiteral("ferlo"),
        QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon))));
    icon_->setIconSize(QSize(64, 64));
    icon_->setAccessibleName(tr("Ferlo"));
    icon_->setToolTip(tr("Ferlo"));
    header->addWidget(icon_);
    const QString version = ComVantorel_FerloCommon::ferloVersion();
    // An empty version chooses the first text. The two-argument arg() fills both places in one
    // pass, so a percent sign within the version is not taken for a place marker; version 2.0 and
    // build 34 give "Version 2.0" above "(build 34)".
    version_ = new QLabel(version.isEmpty() ? tr("Version unknown (not run from its bundle)")
                                            : tr("Version %1\n(build %2)")
                                                  .arg(version, ComVantorel_FerloCommon::ferloBuildNumber()));
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(version_, 1);
    auto* links = new QVBoxLayout();
    auto* website =
        new QPushButton(QIcon::fromTheme(QStringLiteral("internet-web-browser")), tr("Visit the &Web Site"));
    auto* support = new QPushButton(QIcon::fromTheme(QStringLiteral("mail-message-new")), tr("&Contact Support"));
    links->addWidget(website);
    links->addWidget(support);
    header->addLayout(links);
    // The cast is unchecked, so callers must pass a QBoxLayout or a class derived from it.
    static_cast<QBoxLayout*>(layout)->addLayout(header);
    connect(website, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::gotoWebsite);
    connect(support, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::gotoSupport);
    connect(icon_, &QToolButton::clicked, this, [this] { egg(icon_); });
}

// Pairs with hideEvent(): the swapper is turned on when the tab is shown and off when it is
// hidden, so a change to one needs its counterpart in the other.
void ComVantorel_FerloInfoTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    modifierKeySwapper_->setEnabled(true);
}

void ComVantorel_FerloInfoTab::hideEvent(QHideEvent* event)
{
    modifierKeySwapper_->setEnabled(false);
    QWidget::hideEvent(event);
}

// ---- Web site and support ----------------------------------------------------------

void ComVantorel_FerloInfoTab::gotoWebsite()
{
    QDesktopServices::openUrl(QUrl(ComVantorel_FerloWebAddresses::productWebsite));
}

QString ComVantorel_FerloInfoTab::systemVersionString()
{
    return QStringLiteral("%1, %2 %3").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                           QSysInfo::kernelVersion());
}

QUrl ComVantorel_FerloInfoTab::supportMailUrl(const QString& systemVersion, const QString& version,
                                              const QString& build)
{
    const QString body = QStringLiteral("\n\n\n\n%1\nFerlo Version %2")
                             .arg(systemVersion, QStringLiteral("%1 (Build %2)").arg(version, build));
    // Each value keeps the characters a URL query may hold as they are, but
    // for the query's own separators: a "&" in a system name must not end
    // the body early.
    const auto encoded = [](const QString& value) { return QUrl::toPercentEncoding(value, "!$'()*,;:@/?"); };
    // The parts are already percent-encoded, so the URL is read as encoded; encoding them again
    // would turn %20 into %2520. In a value, "A&B" becomes "A%26B" and a line break becomes %0A,
    // while the literal "?subject=" and "&body=" stay as separators.
    return QUrl::fromEncoded("mailto:" + ComVantorel_FerloWebAddresses::supportAddress.toUtf8() + "?subject="
                                 + encoded(QStringLiteral("Ferlo Support Request")) + "&body=" + encoded(body),
                             QUrl::StrictMode);
}

void ComVantorel_FerloInfoTab::gotoSupport()
{
    QDesktopServices::openUrl(supportMailUrl(systemVersionString(), ComVantorel_FerloCommon::ferloVersion(),
                                             ComVantorel_FerloCommon::ferloBuildNumber()));
}

// ---- The egg ---------------------------------------------------------------------------

void ComVantorel_FerloInfoTab::egg(QObject* sender)
{
    if (sender != icon_ || isEggRunning())
        return;
    eggRandom_.seed(quint32(qint64(platform::Clock::currentDate().timeIntervalSinceReferenceDate() * 1000.0)));
    eggStep_ = 0;
    eggTimer_->start(0);
}

// Each firing tries one puff and starts the timer again for the next. With eggSteps at 3, the
// firings at steps 0, 1 and 2 do so; the last of them waits eggLastStepMs, and the fourth firing
// just stops the timer and returns.
void ComVantorel_FerloInfoTab::eggTimerFired()
{
    eggTimer_->stop();
    if (eggStep_ >= eggSteps)
        return;
    // The icon's frame on the screen; the puffs rise from its lower edge.
    const QRect frame(icon_->mapToGlobal(QPoint(0, 0)), icon_->size());
    // For a button 70 wide the remainder runs from 0 to 94, so x lies from 12.5 left of the
    // frame's left edge to 81.5 right of it, a little past both sides.
    const qreal x = frame.left() + qreal(eggRandom_.generate() % quint32(frame.width() + 25)) - 12.5;
    const qreal y = frame.bottom() - qreal(eggRandom_.generate() % 30);
    const QPointF point(x, y);
    if (ComVantorel_FerloPoofEffect::showAt(window(), point.toPoint(), pref_.motionSetting()))
        emit eggPoofShown(point);
    ++eggStep_;
    eggTimer_->start(eggStep_ < eggSteps ? eggStepMs : eggLastStepMs);
}

// ---- System profile ------------------------------------------------------------------

void ComVantorel_FerloInfoTab::showSystemProfile()
{
    if (profileController_)
        return;
    profileController_ = new ComVantorel_FerloSystemProfileController(this);
    // Dropped on the next pass of the event loop, after the sheet's own signals.
    profileController_->showProfileModalForWindow(window(), [this](ComVantorel_FerloSystemProfileController* done) {
        // The zero timer has this tab as its context, so it does not fire once the tab is gone,
        // and the QPointer turns null if the controller was deleted earlier, which makes the
        // delete do nothing.
        QTimer::singleShot(0, this, [controller = QPointer(done)] { delete controller; });
    });
}
