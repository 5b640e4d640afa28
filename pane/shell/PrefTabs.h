#pragma once

#include "platform/ui/MotionSetting.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ComVantorel_FerloInfoTab;
class ComVantorel_FerloPref;
class ComVantorel_FerloTrashTab;
class QTabWidget;
class QWidget;

// The pane's main view: the tab container with "Folders" (a placeholder
// until the folder list fills it), "Trash" and "Info", its tab switcher,
// the motion setting every window of the pane binds to, and the refresh of
// a tab about to be seen. The pane owns one and answers mainView(), the
// tab accessors and selectTabWithIdentifier() with it.
//
// Main thread only. The tab container is deleted with the pane unless the
// host took it into a window of its own.
class ComVantorel_FerloPrefTabs final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefTabs)

public:
    explicit ComVantorel_FerloPrefTabs(ComVantorel_FerloPref& pref) : pref_(pref) {}
    ~ComVantorel_FerloPrefTabs() override;

    // Makes the tab container; a second call changes nothing.
    void make();
    QTabWidget* tabView() const { return tabs_; }
    QWidget* foldersTab() const { return foldersTab_; }
    ComVantorel_FerloTrashTab* trashTab() const { return trashTab_; }
    ComVantorel_FerloInfoTab* infoTab() const { return infoTab_; }
    const platform::ui::MotionSetting* motionSetting() const { return &motion_; }
    // The object name of the tab shown ("Folders", "Trash", "Info"), "" before the view is made.
    QString currentIdentifier() const;
    bool select(const QString& identifier);
    // A tab is about to be seen: its contents are refreshed.
    void refresh(const QString& identifier);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The desktop's reduced-motion setting, read through its settings
    // portal, else the "ReduceMotion" preference.
    void followDesktopMotion();

    ComVantorel_FerloPref& pref_;
    platform::ui::MotionSetting motion_;
    QPointer<QTabWidget> tabs_;
    QPointer<QWidget> foldersTab_;
    QPointer<ComVantorel_FerloTrashTab> trashTab_;
    QPointer<ComVantorel_FerloInfoTab> infoTab_;
};
