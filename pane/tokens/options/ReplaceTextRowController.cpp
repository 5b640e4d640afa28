/*
 * Drives one find-and-replace row of a tiled view: it fills the row's two fields, reads them back
 * as a new pair, and answers the plus and minus buttons. Both button handlers first ask the tiled
 * view whether this row is still in it and not being removed, since a click can arrive while the
 * row is leaving.
 */
#include "pane/tokens/options/ReplaceTextRowController.h"

#include "pane/tokens/options/ReplaceTextRowView.h"
#include "platform/ui/TiledView.h"

#include <QLineEdit>
#include <QToolButton>

ComVantorel_FerloReplaceTextRowController::ComVantorel_FerloReplaceTextRowController(const ReplacementPtr& replacement)
    : platform::ui::TiledViewItem(new ComVantorel_FerloReplaceTextRowView)
{
    if (replacement) {
        findField()->setText(replacement->findText());
        replaceField()->setText(replacement->replaceText());
    }
    connect(rowView()->addButton(), &QToolButton::clicked, this, [this] { addReplacement(); });
    connect(rowView()->removeButton(), &QToolButton::clicked, this, [this] { deleteReplacement(); });
}

ComVantorel_FerloReplaceTextRowView* ComVantorel_FerloReplaceTextRowController::rowView() const
{
    // The cast holds because the constructor hands the base a view of this type.
    return static_cast<ComVantorel_FerloReplaceTextRowView*>(view());
}

QLineEdit* ComVantorel_FerloReplaceTextRowController::findField() const
{
    return rowView()->findField();
}

QLineEdit* ComVantorel_FerloReplaceTextRowController::replaceField() const
{
    return rowView()->replaceField();
}

bool ComVantorel_FerloReplaceTextRowController::isValid() const
{
    // The text is not trimmed, so a single space counts as text to find.
    return !findField()->text().isEmpty();
}

ComVantorel_FerloReplaceTextRowController::ReplacementPtr
ComVantorel_FerloReplaceTextRowController::textReplacement() const
{
    if (!isValid())
        return nullptr;
    return ComVantorel_FerloTextReplacement::textReplacementWithFindText(findField()->text(), replaceField()->text());
}

void ComVantorel_FerloReplaceTextRowController::addReplacement()
{
    platform::ui::TiledView* view = tiledView();
    // A row on its way out (its button clicked as it shrinks) adds nothing.
    if (!view || view->isRemoved(this))
        return;
    const qsizetype index = view->items().indexOf(this);
    if (index < 0)
        return;
    // Until insertItem accepts the row it belongs to this method, hence the delete on refusal.
    // From index 2 the new row goes to 3.
    auto* row = new ComVantorel_FerloReplaceTextRowController;
    if (!view->insertItem(row, nullptr, int(index) + 1))
        delete row;
    else
        row->findField()->setFocus();
}

void ComVantorel_FerloReplaceTextRowController::deleteReplacement()
{
    platform::ui::TiledView* view = tiledView();
    if (!view || view->isRemoved(this))
        return;
    // Rows still shrinking away are in items() but do not count: with three items of which two are
    // being removed, shown is 1 and this row is emptied, not removed.
    int shown = 0;
    for (platform::ui::TiledViewItem* item : view->items())
        shown += view->isRemoved(item) ? 0 : 1;
    if (shown > 1) {
        view->removeItem(this);
        return;
    }
    findField()->clear();
    replaceField()->clear();
    findField()->setFocus();
}

QColor ComVantorel_FerloReplaceTextRowController::droppedColor()
{
    return QColor::fromRgbF(0.75f, 0.75f, 0.75f, 0.75f);
}

void ComVantorel_FerloReplaceTextRowController::flashAsDropped()
{
    // The row view paints its own background: the grey goes over it there.
    rowView()->setBackgroundTint(droppedColor());
    // repaint() draws at once, where update() would wait for the event loop.
    rowView()->repaint();
}
