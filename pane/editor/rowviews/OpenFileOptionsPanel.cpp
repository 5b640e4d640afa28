/*
 * Shows one check box for the bringFront entry of an options dictionary and writes each toggle
 * back into that dictionary as 0 or 1 before it emits changed().
 */
#include "pane/editor/rowviews/OpenFileOptionsPanel.h"

#include "pane/editor/rows/ActionController.h"

#include <QCheckBox>
#include <QVBoxLayout>

using ActionController = ComVantorel_FerloActionController;

ComVantorel_FerloOpenFileOptionsPanel::ComVantorel_FerloOpenFileOptionsPanel(platform::Dictionary options,
                                                                             QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    auto* layout = new QVBoxLayout(this);
    bringFrontBox_ = new QCheckBox(tr("Bring the application to the front"), this);
    bringFrontBox_->setAccessibleName(bringFrontBox_->text());
    // A missing key reads as 0, and any other number than 0 shows as on. The box is set before
    // toggled is connected below, so building the panel neither writes the key nor announces a
    // change.
    bringFrontBox_->setChecked(options_.value(ActionController::bringFrontKey).toInteger(0) != 0);
    layout->addWidget(bringFrontBox_);
    connect(bringFrontBox_, &QCheckBox::toggled, this, [this](bool on) {
        options_.setValue(ActionController::bringFrontKey, on ? 1 : 0);
        emit changed();
    });
}
