#pragma once

#include "pane/lists/ListDragPayload.h"
#include "pane/lists/ListDropTarget.h"

#include <QByteArray>
#include <QObject>

class ComVantorel_FerloFolderListController;
class ComVantorel_FerloRuleExchange;
class ComVantorel_FerloRuleListController;

// Drags out of and drops on the rule list.
//
// Selected rules drag as their place (the folder row and their real
// indexes, for drops in this window) and as a rule archive (for another
// window, which decodes it as hostile bytes). Dropped between rows:
// - rules of the shown folder are reordered, or copied with Control (copies
//   named "Copy of …", switched off); a drop inside a contiguous dragged
//   block changes nothing;
// - rules of another folder (the list opened on a folder row during the
//   drag) are copied, or moved with Shift, and arrive switched off;
// - rules from another window arrive as new rules, switched off;
// - a rules file is imported there.
class ComVantorel_FerloRuleDropHandler : public QObject, public ComVantorel_FerloListDropTarget {
    Q_OBJECT
public:
    ComVantorel_FerloRuleDropHandler(ComVantorel_FerloFolderListController& folders,
                                     ComVantorel_FerloRuleListController& rules,
                                     ComVantorel_FerloRuleExchange& exchange, QByteArray session,
                                     QObject* parent = nullptr);

    QMimeData* mimeDataForRows(const QList<int>& rows) override;
    Qt::DropAction validateDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) override;
    Place dropPlace(const QMimeData* mime, int row, bool pastMiddle) const override;
    bool acceptDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) override;

private:
    using ListDragPayload = ComVantorel_FerloListDragPayload;
    enum class Kind { none, ruleRows, foreignRules, rulesFile };
    Kind kindOf(const QMimeData* mime, ListDragPayload* payload) const;
    Qt::DropAction validate(Kind kind, const ListDragPayload& payload, int targetRow, Intent intent) const;

    ComVantorel_FerloFolderListController& folders_;
    ComVantorel_FerloRuleListController& rules_;
    ComVantorel_FerloRuleExchange& exchange_;
    QByteArray session_;
};
