#include "pane/common/popover/EditorController.h"

#include "model/filesui/HelpBook.h"

#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TokenField.h"

#include <QWidget>

ComVantorel_FerloEditorController::ComVantorel_FerloEditorController(QObject* parent) : QObject(parent) {}

ComVantorel_FerloEditorController::~ComVantorel_FerloEditorController()
{
    // The popover belongs to its window: an editor that goes takes it along,
    // without running a close block for an edit nobody will read.
    closeBlock_ = nullptr;
    delete popover_.data();
}

bool ComVantorel_FerloEditorController::isOpen() const
{
    return popover_ && popover_->isOpen();
}

void ComVantorel_FerloEditorController::runForWindow(QWidget* window, const QVariant& object,
                                                     const QVariant& startValue, QWidget* fromView,
                                                     CloseBlock closeBlock)
{
    if (!window || !fromView)
        return;
    createForWindow(window->window());
    object_ = object;
    setObjectValue(startValue);
    closeBlock_ = std::move(closeBlock);
    anchorRect_ = QRect();
    side_.reset();
    prepForWindow(window, fromView);
    if (side_)
        popover_->setPreferredSide(*side_);
    popover_->setInitialFocus(initialFirstResponder());
    popover_->open(fromView, anchorRect_);
}

void ComVantorel_FerloEditorController::pointAtToken(QWidget* sourceView, const platform::ObjectPtr& token)
{
    const auto* field = qobject_cast<const platform::ui::TokenField*>(sourceView);
    // A chip scrolled out of the field's view is not shown either: a tail
    // aimed at it would point past the field's edge at nothing.
    anchorRect_ = field && token ? field->rectForToken(token).intersected(field->viewport()->geometry()) : QRect();
    side_ = anchorRect_.isEmpty() ? platform::ui::PopoverSide::Right : platform::ui::PopoverSide::Below;
}

void ComVantorel_FerloEditorController::close()
{
    if (isOpen())
        popover_->dismiss();
}

void ComVantorel_FerloEditorController::createForWindow(QWidget* window)
{
    if (popover_ && popover_->parentWidget() == window)
        return;
    if (!view_)
        view_ = makeView();
    // Another window: the same view moves to a popover of that one.
    QWidget* view = view_;
    if (popover_) {
        view->setParent(nullptr);
        delete popover_.data();
    }
    popover_ = new platform::ui::Popover(window);
    popover_->setMotionSetting(motion_);
    popover_->setContent(view);
    // The value is handed over as the popover is dismissed, not after its
    // fade: an OK of the sheet clicked meanwhile must see it.
    connect(popover_, &platform::ui::Popover::closing, this, &ComVantorel_FerloEditorController::popoverClosed);
}

void ComVantorel_FerloEditorController::popoverClosed()
{
    CloseBlock block = std::exchange(closeBlock_, nullptr);
    if (block)
        block(popover_, object_, objectValue());
    object_ = QVariant();
}

void ComVantorel_FerloEditorController::help() const
{
    const QString anchor = helpAnchorName();
    if (!anchor.isEmpty())
        openHelpAnchor(anchor);
}
