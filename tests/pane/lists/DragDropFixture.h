#pragma once

#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/FoldersTab.h"

#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>

#include <memory>

// The folders tab on real widgets, with drags sent to its views as the
// window system would send them: enter and move over a point of a row,
// then the drop, each with the keys held.
class DragDropFixture : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        tab = std::make_unique<ComVantorel_FerloFoldersTab>(windowPane());
        tab->resize(800, 500);
        tab->show();
    }
    void TearDown() override
    {
        tab.reset();
        ListsFixture::TearDown();
    }

    // What the tab's window answers with.
    virtual ComVantorel_FerloListsPane& windowPane() { return pane; }

    ComVantorel_FerloFolder::Ptr addToTab(const QString& name, int ruleCount)
    {
        const auto folder = watchedFolder(name);
        tab->folders().insertFolder(folder, -1);
        for (int number = 1; number <= ruleCount; ++number)
            tab->rules().addRuleForFolder(
                ruletest::stampRule(QStringLiteral("%1 %2").arg(name).arg(number), QStringLiteral("x")), folder);
        return folder;
    }

    // A point over `row` of the view: its upper or lower half; the empty
    // space below the rows for -1.
    static QPoint pointAt(QListView* view, int row, bool lowerHalf)
    {
        if (row < 0)
            return {10, view->viewport()->height() - 2};
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return {rect.center().x(), lowerHalf ? rect.bottom() - 1 : rect.top() + 1};
    }

    // Enters and moves over the point; answers whether the view would take it.
    static bool hover(QListView* view, const QMimeData* mime, QPoint point, Qt::KeyboardModifiers keys = {})
    {
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, keys);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, keys);
        QApplication::sendEvent(view->viewport(), &move);
        return move.isAccepted();
    }

    // The whole drag: hover, then drop; whether the drop was taken.
    static bool drop(QListView* view, const QMimeData* mime, int row, bool lowerHalf = false,
                     Qt::KeyboardModifiers keys = {})
    {
        const QPoint point = pointAt(view, row, lowerHalf);
        hover(view, mime, point, keys);
        QDropEvent dropped(QPointF(point), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, keys);
        QApplication::sendEvent(view->viewport(), &dropped);
        return dropped.isAccepted();
    }

    static void leave(QListView* view)
    {
        QDragLeaveEvent left;
        QApplication::sendEvent(view->viewport(), &left);
    }

    // What a drag of these rows of the shown folder's rules carries.
    std::unique_ptr<QMimeData> dragRules(const QList<int>& rows)
    {
        tab->rules().selectVisibleRows(rows);
        return std::unique_ptr<QMimeData>(tab->ruleDrops().mimeDataForRows(rows));
    }

    static QStringList namesOf(const ComVantorel_FerloFolder::Ptr& folder)
    {
        QStringList names;
        for (const auto& rule : ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList())
            names.append(rule->name());
        return names;
    }
    static QStringList activeNamesOf(const ComVantorel_FerloFolder::Ptr& folder)
    {
        const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
        QStringList names;
        for (const auto& rule : set->ruleList())
            if (set->isRuleActive(*rule))
                names.append(rule->name());
        return names;
    }
    QStringList folderNames() const
    {
        QStringList names;
        for (const auto& folder : tab->folders().folderList())
            names.append(folder->displayName());
        return names;
    }

    std::unique_ptr<ComVantorel_FerloFoldersTab> tab;
};
