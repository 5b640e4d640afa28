#pragma once

#include "model/files/Folder.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTimer;
class QWidget;

// The folder table's context menu: "Show in File Manager", a separator, the
// items of the folder action pull-down (the same actions, so their titles
// and enabled states follow it), and behind a last separator "Run
// Periodically", which flips the current folder's polling.
//
// That last item is for the few who need it: it shows only when the
// preference "AlwaysShowRunPeriodically" is on or while Alt is held. While
// the menu is open a repeating 0.1 s timer looks at the modifier again, so
// pressing or releasing Alt shows or hides the item at once, and ticks it
// from the folder's polling flag; closing the menu stops the timer.
class ComVantorel_FerloFolderContextMenu : public QObject {
    Q_OBJECT
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using FolderSource = std::function<FolderPtr()>;
    using Flag = std::function<bool()>;

    static inline const QString alwaysShowRunPeriodicallyKey = QStringLiteral("AlwaysShowRunPeriodically");
    static constexpr int refreshIntervalMs = 100;

    // `pullDown`: the action menu whose items are copied in; `currentFolder`
    // answers the folder the items act on; `alwaysShow` reads the preference.
    ComVantorel_FerloFolderContextMenu(QMenu* pullDown, FolderSource currentFolder, Flag alwaysShow,
                                       QWidget* parent);

    QMenu* menu() const { return menu_; }
    QAction* revealAction() const { return revealAction_; }
    QAction* runPeriodicallyAction() const { return runPeriodicallyAction_; }
    bool isRefreshing() const;
    // Where the modifier keys are read (the keyboard's state; tests set their own).
    void setModifierSource(std::function<Qt::KeyboardModifiers()> source) { modifiers_ = std::move(source); }

    // The menu opens or closes (the menu's own signals call these).
    void menuWillOpen();
    void menuDidClose();
    // Shows or hides "Run Periodically" and ticks it; the timer's action.
    void updateContextualMenu();

    // Selects the item at `path` in the desktop's file manager window
    // (org.freedesktop.FileManager1); without one, opens the folder holding it.
    static void revealInFileManager(const QString& path);

signals:
    // "Run Periodically" was chosen.
    void toggleFolderPolling();

private:
    QMenu* menu_;
    QAction* revealAction_;
    QAction* runPeriodicallyAction_;
    QTimer* timer_;
    FolderSource currentFolder_;
    Flag alwaysShow_;
    std::function<Qt::KeyboardModifiers()> modifiers_;
};
