#include "helper/status/FerloStatusItem.h"

#include "helper/status/FerloStatusMenuModel.h"
#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ui/ToolTipMenu.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>

using Common = ComVantorel_FerloCommon;

namespace {

// An image reference of the model: a file path or a theme name; where the
// theme has neither, the style's own icon.
QIcon iconForReference(const QString& reference, const QString& fallbackThemeName,
                       QStyle::StandardPixmap fallback)
{
    if (QDir::isAbsolutePath(reference))
        return QIcon(reference);
    if (!reference.isEmpty() && QIcon::hasThemeIcon(reference))
        return QIcon::fromTheme(reference);
    if (QIcon::hasThemeIcon(fallbackThemeName))
        return QIcon::fromTheme(fallbackThemeName);
    return QApplication::style()->standardIcon(fallback);
}

enum MenuRow { statusRow, toggleRow, firstSeparatorRow, runRulesRow };

} // namespace

FerloStatusItem::FerloStatusItem(FerloStatusMenuModel& model, QDBusConnection bus, QObject* parent)
    : QObject(parent), model_(model), bus_(std::move(bus))
{
    connect(&model_, &FerloStatusMenuModel::changed, this, [this] {
        if (trayIcon_)
            trayIcon_->setIcon(statusIcon());
        if (menu_ && menu_->isVisible())
            refreshMenu();
    });
}

FerloStatusItem::~FerloStatusItem() = default;

QIcon FerloStatusItem::pauseIcon()
{
    static const QIcon badge = [] {
        QPixmap pixmap(32, 32);
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(QRectF(2.0, 2.5, 3.0, 8.0));
        painter.drawRect(QRectF(6.0, 2.5, 3.0, 8.0));
        painter.end();
        QIcon icon(pixmap);
        icon.setIsMask(true);
        return icon;
    }();
    return badge;
}

QIcon FerloStatusItem::statusIcon() const
{
    const bool running = model_.isRunning();
    const QString image = Common::ferloImageNamed(running ? QStringLiteral("FerloStatusOn")
                                                          : QStringLiteral("FerloStatusOff"));
    QIcon icon = iconForReference(image, running ? QStringLiteral("folder-sync") : QStringLiteral("media-playback-pause"),
                                  running ? QStyle::SP_BrowserReload : QStyle::SP_MediaPause);
    icon.setIsMask(running);
    return icon;
}

void FerloStatusItem::syncStatusBarSetting()
{
    const auto preferences = Common::preferences();
    preferences->synchronize();
    const bool wanted = preferences->boolValue(showStatusKey, false);
    if (!wanted) {
        removeItem();
        return;
    }
    if (trayIcon_)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!reportedNoTray_)
            PemmetLog(QStringLiteral("The desktop has no tray; the status menu is not shown."));
        reportedNoTray_ = true;
        return;
    }
    trayIcon_ = std::make_unique<QSystemTrayIcon>(statusIcon());
    trayIcon_->setToolTip(QStringLiteral("Ferlo"));
    trayIcon_->setContextMenu(menu());
    trayIcon_->show();
}

void FerloStatusItem::removeItem()
{
    if (!trayIcon_)
        return;
    trayIcon_->hide();
    trayIcon_.reset();
    menu_.reset();
}

void FerloStatusItem::hideByUser()
{
    removeItem();
    Common::preferences()->setValue(showStatusKey, platform::Value(false));
    QDBusMessage signal = QDBusMessage::createSignal(
        Common::helperObjectPath, ComVantorel_FerloHelper::Announcements::interface, visibilityChangedMember);
    signal << QString() << QVariantMap();
    bus_.send(signal);
}

QMenu* FerloStatusItem::menu()
{
    if (menu_)
        return menu_.get();
    model_.invalidateRunMenu();
    menu_ = std::make_unique<QMenu>();
    menu_->setAccessibleName(QStringLiteral("Ferlo"));
    menu_->addAction(model_.statusTitle())->setEnabled(false);
    connect(menu_->addAction(model_.toggleTitle()), &QAction::triggered, &model_,
            &FerloStatusMenuModel::toggleRunState);
    menu_->addSeparator();
    auto* runMenu = new platform::ui::ToolTipMenu(tr("Run Rules"), menu_.get());
    menu_->addMenu(runMenu);
    runMenu->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
    connect(menu_->addAction(QIcon::fromTheme(QStringLiteral("text-x-generic")), tr("View Log")),
            &QAction::triggered, this, &FerloStatusItem::viewLogsRequested);
    menu_->addSeparator();
    connect(menu_->addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), tr("Open Ferlo…")),
            &QAction::triggered, this, &FerloStatusItem::openPreferencesRequested);
    connect(menu_->addAction(tr("Hide Status Icon")), &QAction::triggered, this, &FerloStatusItem::hideByUser,
            Qt::QueuedConnection);
    connect(menu_.get(), &QMenu::aboutToShow, this, &FerloStatusItem::refreshMenu);
    refreshMenu();
    return menu_.get();
}

void FerloStatusItem::refreshMenu()
{
    if (!menu_)
        return;
    const QList<QAction*> rows = menu_->actions();
    rows[statusRow]->setText(model_.statusTitle());
    rows[toggleRow]->setText(model_.toggleTitle());
    rows[runRulesRow]->setEnabled(true);
    fillRunMenu(rows[runRulesRow]->menu());
}

void FerloStatusItem::fillRunMenu(QMenu* runMenu)
{
    runMenu->clear();
    const QList<FerloStatusMenuModel::RunEntry> entries = model_.runEntries();
    if (entries.isEmpty()) {
        runMenu->addAction(FerloStatusMenuModel::noneTitle())->setEnabled(false);
        return;
    }
    for (const FerloStatusMenuModel::RunEntry& entry : entries) {
        QAction* action = runMenu->addAction(iconForReference(entry.icon, QStringLiteral("folder"), QStyle::SP_DirIcon), entry.title);
        action->setToolTip(entry.toolTip);
        action->setEnabled(entry.enabled);
        if (entry.paused) {
            // A paused folder shows the pause badge in place of its icon.
            action->setIconVisibleInMenu(true);
            action->setIcon(pauseIcon());
        }
        const QString identifier = entry.identifier;
        connect(action, &QAction::triggered, this, [this, identifier] { model_.triggerRun(identifier); });
    }
}
