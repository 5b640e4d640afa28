#pragma once

#include "pane/lists/FlickerAnimation.h"
#include "pane/lists/ListDragPayload.h"
#include "pane/lists/ListDropTarget.h"
#include "platform/ui/MotionSetting.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class ComVantorel_FerloFolderListController;
class ComVantorel_FerloRuleExchange;
class ComVantorel_FerloRuleListController;

// Drags out of and drops on the folder list.
//
// A folder row drags as its row (within the window) and its file: URI (for
// file managers). Dropped on the list:
// - a folder row of this window moves there (between rows);
// - one folder or saved search from a file manager is added there, once;
// - rules dragged from the rule list, rules from another window and a rules
//   file land on a folder row: rules are moved (Shift) or copied to that
//   folder's end with their switches (rules from another window arrive
//   switched off); a rules file is imported there.
// While rules rest on a row other than the selected one, that folder opens
// after the spring-loading delay, once the row has blinked twice
// (ComVantorel_FerloFlickerAnimation; not with the desktop's reduced motion),
// or at once on the space bar, so that the drag can go on into its rule list.
class ComVantorel_FerloFolderDropHandler : public QObject, public ComVantorel_FerloListDropTarget {
    Q_OBJECT
public:
    // The file managers' usual pause before a folder springs open.
    static constexpr int defaultSpringLoadDelay = 668;

    ComVantorel_FerloFolderDropHandler(ComVantorel_FerloFolderListController& folders,
                                       ComVantorel_FerloRuleListController& rules,
                                       ComVantorel_FerloRuleExchange& exchange, QByteArray session,
                                       QObject* parent = nullptr);

    // The window's drag session (ComVantorel_FerloListDragPayload).
    const QByteArray& session() const { return session_; }
    // Milliseconds before a row opens; negative: rows never open.
    void setSpringLoadDelay(int milliseconds) { springLoadDelay_ = milliseconds; }
    int springLoadDelay() const { return springLoadDelay_; }
    bool isSpringLoadPending() const { return springTimer_.isActive(); }
    // The row's blink before it opens; none: rows blink unless the desktop
    // asks for reduced motion.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }
    ComVantorel_FerloFlickerAnimation& flickerAnimation() { return flicker_; }
    // The folder row that rules are dragged from, and the row they rest on (-1: none).
    int dragSourceRow() const { return dragSourceRow_; }
    int dragTargetRow() const { return dragTargetRow_; }

    QMimeData* mimeDataForRows(const QList<int>& rows) override;
    Qt::DropAction validateDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) override;
    Place dropPlace(const QMimeData* mime, int row, bool pastMiddle) const override;
    bool acceptDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) override;
    void dragLeft() override;
    void openDropTargetNow() override;

signals:
    // A folder row opened during a drag.
    void springLoaded(int row);
    // The drop highlight of the row under the drag shows, or blinks off.
    void dropHighlightChanged(bool shown);

private:
    using ListDragPayload = ComVantorel_FerloListDragPayload;
    enum class Kind { none, folderRow, fileManagerFolder, ruleRows, foreignRules, rulesFile };
    Kind kindOf(const QMimeData* mime, ListDragPayload* payload) const;
    Qt::DropAction validate(Kind kind, const ListDragPayload& payload, int row, bool pastMiddle, Intent intent) const;
    bool dropRules(Kind kind, const QMimeData* mime, const ListDragPayload& payload, int row, Qt::DropAction action);
    void hover(int row, int sourceRow);
    // The delay ran out (`animate`: blink first) or the space bar was pressed.
    void springLoad(int row, bool animate);
    void openRow(int row);

    ComVantorel_FerloFolderListController& folders_;
    ComVantorel_FerloRuleListController& rules_;
    ComVantorel_FerloRuleExchange& exchange_;
    QByteArray session_;
    QTimer springTimer_;
    ComVantorel_FerloFlickerAnimation flicker_;
    QPointer<const platform::ui::MotionSetting> motion_;
    int springLoadDelay_ = defaultSpringLoadDelay;
    int dragSourceRow_ = -1;
    int dragTargetRow_ = -1;
};
