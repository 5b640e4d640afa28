#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FerloStatusMenuModel;
class QMenu;
class QSystemTrayIcon;

// The helper's icon in the desktop's tray (a StatusNotifierItem where the
// desktop has a host) and its menu:
//   Ferlo: Running            (disabled, the scheduler's state)
//   Stop Ferlo / Start Ferlo
//   ---
//   Run Rules  >  one entry per folder, or a disabled "none"
//   View Log
//   ---
//   Open Ferlo…
//   Hide Status Icon
// The menu is built once per icon and refreshed each time it opens.
//
// The icon exists while the pane's "ShowStatusInMenuBar" is true
// (syncStatusBarSetting, at start-up and on the pane's request) and the
// desktop has a tray. A tray icon cannot be dragged away, so "Hide Status
// Icon" is the user's way to remove it: it turns the preference off and
// announces "statusItemVisibilityChanged" (interface com.vantorel.Ferlo at
// the helper's object path, object "", no user info) for the pane.
//
// Images: the bundle's "FerloStatusOn" while the scheduler runs and
// "FerloStatusOff" while it is stopped, with theme icons where the bundle has
// none; a paused folder's entry carries the pause badge.
class FerloStatusItem : public QObject {
    Q_OBJECT

public:
    static inline const QString showStatusKey = QStringLiteral("ShowStatusInMenuBar");
    static inline const QString visibilityChangedMember = QStringLiteral("statusItemVisibilityChanged");

    FerloStatusItem(FerloStatusMenuModel& model, QDBusConnection bus, QObject* parent = nullptr);
    ~FerloStatusItem() override;

    void syncStatusBarSetting();
    bool hasItem() const { return trayIcon_ != nullptr; }

    // The menu (built on first use, also without a tray for a view of its own).
    QMenu* menu();
    // Sets the texts, states and run entries from the model.
    void refreshMenu();
    // The "Hide Status Icon" action.
    void hideByUser();

    static QIcon pauseIcon();
    QIcon statusIcon() const;

signals:
    void viewLogsRequested();
    void openPreferencesRequested();

private:
    void removeItem();
    void fillRunMenu(QMenu* runMenu);

    FerloStatusMenuModel& model_;
    QDBusConnection bus_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<QMenu> menu_;
    bool reportedNoTray_ = false;
};
