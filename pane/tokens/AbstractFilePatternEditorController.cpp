/*
 * Edits a file specifier as a folder pop-up beside a name pattern. While there is no edit field, a
 * value that is set is only kept in specifier_ and handed back as it is. Once makeView() has built
 * the view, objectValue() makes a new specifier from the two controls at each call, and specifier_
 * serves only to fill them through showSpecifier().
 */
#include "pane/tokens/AbstractFilePatternEditorController.h"

#include "model/tokens/AbstractFileSpecifier.h"
#include "pane/common/pickers/FolderPopUpController.h"
#include "pane/common/pickers/PopUpButtonBinding.h"
#include "platform/ui/ElidingComboBox.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverPlacement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

using platform::Array;
using platform::Value;
using Specifier = ComVantorel_FerloAbstractFileSpecifier;

namespace {

// Used both as the gap in the row and in the width calculation of prepForWindow(), so the two stay
// in step.
constexpr int folderSpacing = 6;
// Narrower, the pop-up would show too little of any folder's name.
constexpr int minimumFolderWidth = 80;

} // namespace

ComVantorel_FerloAbstractFilePatternEditorController::ComVantorel_FerloAbstractFilePatternEditorController(
    QObject* parent)
    : ComVantorel_FerloFilenamePatternEditorController(parent),
      folderPicker_(new ComVantorel_FerloFolderPopUpController(this))
{
    setAllowsPathSeparator(false);
}

ComVantorel_FerloAbstractFilePatternEditorController::~ComVantorel_FerloAbstractFilePatternEditorController() = default;

ComVantorel_FerloAbstractFilePatternEditorController::SpecifierPtr
ComVantorel_FerloAbstractFilePatternEditorController::specifierOf(const QVariant& value)
{
    return value.value<Value>().as<Specifier>();
}

QVariant ComVantorel_FerloAbstractFilePatternEditorController::objectValue() const
{
    // With an edit field, the answer always holds a specifier, even after an empty value was set.
    // Edits are not written back to specifier_.
    if (!editField())
        return QVariant::fromValue(specifier_ ? Value(platform::ObjectPtr(specifier_)) : Value());
    const auto made = std::make_shared<Specifier>(folderPicker_->folderValue(), editField()->elements());
    return QVariant::fromValue(Value(platform::ObjectPtr(made)));
}

void ComVantorel_FerloAbstractFilePatternEditorController::setObjectValue(const QVariant& value)
{
    specifier_ = specifierOf(value);
    if (editField())
        showSpecifier();
}

void ComVantorel_FerloAbstractFilePatternEditorController::showSpecifier()
{
    ComVantorel_FerloFolder::Ptr folder = specifier_ ? specifier_->folder() : nullptr;
    // The fallback is more than display: objectValue() reads the pop-up, so a specifier without a
    // folder comes back with the first one in the list.
    if (!folder && !folderPicker_->objectList().isEmpty())
        folder = folderPicker_->objectList().first().as<ComVantorel_FerloFolder>();
    folderPicker_->setObjectValue(folder ? Value(platform::ObjectPtr(folder)) : Value());
    // Only the edit field: the row's field keeps what the row stores.
    editField()->setElements(specifier_ ? specifier_->tokens() : Array());
    editField()->sizeToFit();
    updateExampleString();
}

void ComVantorel_FerloAbstractFilePatternEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    // The pop-up stands left of the pattern, which lies over the row's
    // field: a long folder name narrows it (its name shortened) rather than
    // push the popover sideways past the window's edge.
    if (folderPopUp_ && window && sourceView) {
        // Measured in the top-level window's coordinates, which requires the source view to lie
        // inside that window.
        const int left = sourceView->mapTo(window->window(), QPoint(0, 0)).x();
        const int room = left - platform::ui::Popover::padding - platform::ui::PopoverPlacement::tailLength
                       - folderSpacing;
        // If 120 pixels remain after padding and tail, the gap leaves 114. If 60 remain, the
        // result of 54 is raised to 80.
        folderPopUp_->setMaximumWidth(std::max(minimumFolderWidth, room));
    }
    ComVantorel_FerloFilenamePatternEditorController::prepForWindow(window, sourceView);
}

QWidget* ComVantorel_FerloAbstractFilePatternEditorController::makeView()
{
    QWidget* view = ComVantorel_FerloFilenamePatternEditorController::makeView();
    folderPopUp_ = new platform::ui::ElidingComboBox(view);
    folderPopUp_->setObjectName(QStringLiteral("folderPopUp"));
    folderPopUp_->setAccessibleName(tr("Folder"));
    new ComVantorel_FerloPopUpButtonBinding(*folderPicker_, *folderPopUp_);
    // The pop-up goes beside the pattern, in the edit field's place.
    auto* layout = qobject_cast<QVBoxLayout*>(view->layout());
    // The index is -1 when the view has no vertical layout or the field is not directly in it; no
    // row is made then.
    const int at = layout ? layout->indexOf(editField()) : -1;
    if (at >= 0) {
        // Taking the field out first keeps its index free for the row: with the field at 1, the
        // row goes in at 1 and later entries keep their places.
        layout->removeWidget(editField());
        auto* row = new QHBoxLayout;
        row->setSpacing(folderSpacing);
        row->addWidget(folderPopUp_);
        row->addWidget(editField(), 1);
        layout->insertLayout(at, row);
    }
    // A value set before the view existed was only stored, so it is shown now.
    showSpecifier();
    return view;
}
