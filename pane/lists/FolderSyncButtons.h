#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

// The sync button of every folder row whose rules live in a shared file: a
// real button laid over the row's marker (the folder list's delegate leaves
// its place empty), so that it can be clicked, reached with Tab right after
// the list and read by a screen reader, which a marker painted in the list
// cannot be. A marker of a folder that uses no shared file (a read error)
// stays painted: it is not a button.
//
// The buttons are children of the list's parent, not of the list: screen
// readers are shown no widgets inside a list. So they follow the rows
// themselves (scrolling, resizing, rows coming and going, a folder starting
// or stopping to sync) and are clipped to the list's visible part. A click,
// or Space on a focused button, is reported as `clicked` with the row; the
// list's owner answers it (ComVantorel_FerloFolderListController::showSyncOptions).
// Drags over a button are the list's: they go on to the row beneath.
class ComVantorel_FerloFolderSyncButtons : public QObject {
    Q_OBJECT
public:
    // `view` shows a ComVantorel_FerloFolderListModel and has a parent widget.
    explicit ComVantorel_FerloFolderSyncButtons(QAbstractItemView* view);

    // What a screen reader calls the button of the row named %1.
    static QString accessibleNameFormat() { return tr("Sync Options: %1"); }

    // The button of `row`, null when the row has none.
    QAbstractButton* buttonForRow(int row) const;
    // Puts the buttons where the rows are now (done by itself after every
    // change it hears of, on the next turn of the event loop).
    void updateButtons();

signals:
    void clicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleUpdate();
    QAbstractButton* makeButton();
    void dress(QAbstractButton* button, int row) const;
    void place(QAbstractButton* button, int row) const;
    // The buttons come right after the list in the Tab order, row by row.
    void orderForTab() const;
    // While a drag is over the list, the buttons let it through to the rows.
    void letDragsThrough(bool through) const;

    QAbstractItemView* view_;
    // Known from the start: the view's own events reach here while it is destroyed.
    QWidget* viewport_;
    QList<QAbstractButton*> buttons_; // one per row that syncs, in row order
    QList<int> rows_;                 // the row of each button
    bool updateScheduled_ = false;
};
