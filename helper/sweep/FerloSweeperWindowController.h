#pragma once

#include "helper/sweep/FerloSweeperController.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FerloSweeperWindow;
class FerloSweeperWindowControllerDelegate;
class FerloTabView;
class PSMTabBarControl;

// The sweeper window: a tab bar (Unified style, no close or add buttons, no
// drags between windows, hidden while there is one tab, tabs 150 wide) over
// a tab view with one FerloSweeperController page per trashed application.
// It closes when its last tab ends, and then tells its delegate.
class FerloSweeperWindowController : public QObject {
    Q_OBJECT

public:
    explicit FerloSweeperWindowController(FerloSweeperWindowControllerDelegate* delegate, QObject* parent = nullptr);
    ~FerloSweeperWindowController() override;

    QWidget* window() const;
    PSMTabBarControl* tabBar() const { return tabBar_; }
    FerloTabView* tabView() const { return tabView_; }
    const QList<FerloSweeperController*>& sweeperControllers() const { return sweeperControllers_; }

    // Adds a tab and shows the window; none when the page could not be
    // made or its items were already gone (its handler then has answered).
    FerloSweeperController* addTabForUninstalledFile(const QString& file, const QString& displayName,
                                                     const QIcon& icon, const QList<FerloAppSweepEntryPtr>& entries,
                                                     const QString& user,
                                                     FerloSweeperController::CompletionHandler completionHandler);
    void closeTabForController(FerloSweeperController* controller);
    // Closes the window and tells the delegate.
    void close();

private:
    void windowDidLoad();
    void keepAllOpenTabs();

    FerloSweeperWindowControllerDelegate* delegate_;
    QPointer<FerloSweeperWindow> window_;
    PSMTabBarControl* tabBar_ = nullptr;
    FerloTabView* tabView_ = nullptr;
    QList<FerloSweeperController*> sweeperControllers_;
    bool closed_ = false;
};
