/*
 * Edits a token's text replacements as rows of a tiled view. Until the view exists, the list waits
 * in pending_; from then on the rows themselves are the data, and replacements() reads them back
 * for the token.
 */
#include "pane/tokens/options/ReplaceTextController.h"

#include "pane/tokens/options/ReplaceTextRowController.h"
#include "platform/ui/TiledView.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget* ComVantorel_FerloReplaceTextController::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ReplaceText"));
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QLabel(tr("Replace text in this value:"), view));
    tiledView_ = new platform::ui::TiledView(view);
    tiledView_->setAccessibleName(tr("Replacements"));
    tiledView_->setMaximumNestingLevel(0);
    tiledView_->setMotionSetting(motionSetting());
    layout->addWidget(tiledView_, 1);
    // Room for two fields side by side; the popover grows with more rows.
    view->setMinimumWidth(420);
    // Turns the list received before the view existed into rows; an empty one still gives a blank
    // row to type in.
    setReplacements(pending_);
    return view;
}

QWidget* ComVantorel_FerloReplaceTextController::initialFirstResponder() const
{
    const auto shown = rows();
    return shown.isEmpty() ? nullptr : shown.first()->findField();
}

void ComVantorel_FerloReplaceTextController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    ComVantorel_FerloTokenOptionEditor::prepForWindow(window, sourceView);
    popover()->setResizable(true);
}

void ComVantorel_FerloReplaceTextController::setReplacements(
    const ComVantorel_FerloFormatToken::TextReplacementList& replacements)
{
    // Later edits in the rows do not come back to pending_, so it holds the list last set, not the
    // current one.
    pending_ = replacements;
    if (!tiledView_)
        return;
    tiledView_->setTilingSuspended(true);
    // A copy, because deleting an item may change the view's own list during the loop.
    const QList<platform::ui::TiledViewItem*> former = tiledView_->items();
    for (platform::ui::TiledViewItem* item : former)
        delete item;
    for (const auto& replacement : replacements)
        tiledView_->addItem(new ComVantorel_FerloReplaceTextRowController(replacement));
    if (tiledView_->items().isEmpty())
        tiledView_->addItem(new ComVantorel_FerloReplaceTextRowController);
    tiledView_->setTilingSuspended(false);
}

QList<ComVantorel_FerloReplaceTextRowController*> ComVantorel_FerloReplaceTextController::rows() const
{
    QList<ComVantorel_FerloReplaceTextRowController*> shown;
    if (!tiledView_)
        return shown;
    // An item can still be in the view's list after its removal began. The cast relies on each
    // item being a replacement row.
    for (platform::ui::TiledViewItem* item : tiledView_->items())
        if (!tiledView_->isRemoved(item))
            shown.append(static_cast<ComVantorel_FerloReplaceTextRowController*>(item));
    return shown;
}

ComVantorel_FerloFormatToken::TextReplacementList ComVantorel_FerloReplaceTextController::replacements() const
{
    if (!tiledView_)
        return pending_;
    ComVantorel_FerloFormatToken::TextReplacementList list;
    // A null pair leaves its row out: three rows with a blank one in the middle give a list of
    // two, in the same order.
    for (const ComVantorel_FerloReplaceTextRowController* row : rows())
        if (auto replacement = row->textReplacement())
            list.append(replacement);
    return list;
}

void ComVantorel_FerloReplaceTextController::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    setReplacements(token.textReplacements());
}

void ComVantorel_FerloReplaceTextController::commitTypedText()
{
    // Rows without a find text store nothing: they go, so that the next
    // look at the rows matches what was stored. A grey flash first shows
    // which ones go.
    const bool flashes = platform::ui::MotionSetting::animates(motionSetting());
    // rows() builds a separate list, so removing a row from the view does not disturb this loop.
    for (ComVantorel_FerloReplaceTextRowController* row : rows())
        if (!row->isValid()) {
            if (flashes)
                row->flashAsDropped();
            tiledView_->removeItem(row);
        }
}

void ComVantorel_FerloReplaceTextController::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    // Rows without a find text are skipped by replacements() too, so what is stored does not
    // depend on commitTypedText having removed them.
    token.setTextReplacements(replacements());
}
