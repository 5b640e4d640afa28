/*
 * Edits how a move or copy treats items of the same name, duplicates and the folder structure,
 * straight in the options dictionary. build() makes and connects the controls, then showOptions()
 * reads the stored values into them with their signals blocked, so that opening the panel writes
 * nothing. After that each change by the user is stored at once and announced by changed(). The
 * structure's box and pop-up share a single key, which writeStructure() works out from both.
 */
#include "pane/editor/rowviews/MoveCopyOptionsController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

using Action = ComVantorel_FerloAction;

ComVantorel_FerloMoveCopyOptionsController::ComVantorel_FerloMoveCopyOptionsController(
    platform::Dictionary options, const ComVantorel_FerloActionController::MoveCopyShape& shape, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    build(shape);
    showOptions();
}

void ComVantorel_FerloMoveCopyOptionsController::build(const ComVantorel_FerloActionController::MoveCopyShape& shape)
{
    auto* layout = new QFormLayout(this);
    // One pop-up rather than a column of radio buttons: one Tab stop, and
    // the longest choice sets the panel's width once.
    sameNamePopUp_ = new QComboBox(this);
    const QString keepExisting
        = shape.keepExistingTitle.isEmpty() ? tr("keep existing") : shape.keepExistingTitle;
    // Each item carries the number that is stored for it, so the order and wording of the items
    // can change without touching stored options.
    sameNamePopUp_->addItem(tr("rename the new item"), qint64(Action::keepBothItems));
    sameNamePopUp_->addItem(tr("replace the existing item"), qint64(Action::replaceExistingItem));
    sameNamePopUp_->addItem(keepExisting, qint64(Action::skipExistingItem));
    sameNameLabel_ = new QLabel(tr("If an item with the same name exists:"), this);
    sameNamePopUp_->setAccessibleName(sameNameLabel_->text());
    layout->addRow(sameNameLabel_, sameNamePopUp_);
    duplicatesBox_ = new QCheckBox(
        shape.duplicatesTitle.isEmpty() ? tr("Trash duplicates") : shape.duplicatesTitle, this);
    duplicatesBox_->setAccessibleName(duplicatesBox_->text());
    // A control the shape leaves out is still made and only hidden. showOptions() can then set
    // every control without testing for null, and the hidden one's stored value stays as it is
    // because the user cannot reach it.
    duplicatesBox_->setVisible(shape.showsDuplicates);
    layout->addRow(duplicatesBox_);
    structureBox_ = new QCheckBox(tr("Keep folder structure:"), this);
    structureBox_->setAccessibleName(tr("Keep folder structure"));
    structurePopUp_ = new QComboBox(this);
    structurePopUp_->addItem(tr("enclosing folder name"), quint64(Action::enclosingFolderName));
    structurePopUp_->addItem(tr("path below the watched folder"), quint64(Action::pathBelowWatchedFolder));
    structurePopUp_->addItem(tr("full enclosing path"), quint64(Action::fullEnclosingPath));
    structurePopUp_->setAccessibleName(tr("Folder structure"));
    layout->addRow(structureBox_, structurePopUp_);
    structureBox_->setVisible(shape.showsFolderStructure);
    structurePopUp_->setVisible(shape.showsFolderStructure);

    connect(sameNamePopUp_, &QComboBox::currentIndexChanged, this, [this] {
        options_.setValue(Action::replaceExistingKey, sameNamePopUp_->currentData().toLongLong());
        emit changed();
    });
    connect(duplicatesBox_, &QCheckBox::toggled, this, [this](bool on) {
        options_.setValue(Action::throwAwayDupesKey, on);
        emit changed();
    });
    connect(structureBox_, &QCheckBox::toggled, this, &ComVantorel_FerloMoveCopyOptionsController::writeStructure);
    connect(structurePopUp_, &QComboBox::currentIndexChanged, this,
            &ComVantorel_FerloMoveCopyOptionsController::writeStructure);
}

void ComVantorel_FerloMoveCopyOptionsController::showOptions()
{
    // Setting a control fires the same signals as a click. Unblocked, ticking the structure box
    // below would run writeStructure() while the pop-up still shows its earlier item, and so store
    // that item and announce an edit.
    const QSignalBlocker blockDuplicates(duplicatesBox_);
    const QSignalBlocker blockStructure(structureBox_);
    const QSignalBlocker blockPopUp(structurePopUp_);
    const QSignalBlocker blockSameName(sameNamePopUp_);
    // A missing key reads as 0. A value no item holds gives -1 from findData() and shows the first
    // item, "rename the new item", but the dictionary keeps the value until the user picks
    // another.
    const int mode = sameNamePopUp_->findData(options_.value(Action::replaceExistingKey).toInteger(0));
    sameNamePopUp_->setCurrentIndex(mode >= 0 ? mode : 0);
    duplicatesBox_->setChecked(options_.value(Action::throwAwayDupesKey).toBool());
    // Zero means that no structure is kept. Any other number ticks the box, even one that no item
    // holds; the pop-up then shows its first item and the stored number stays until the user
    // changes something.
    const qint64 structure = options_.value(Action::keepFolderStructureKey).toInteger(0);
    structureBox_->setChecked(structure != 0);
    const int index = structurePopUp_->findData(quint64(structure));
    structurePopUp_->setCurrentIndex(index >= 0 ? index : 0);
    structurePopUp_->setEnabled(structure != 0);
}

void ComVantorel_FerloMoveCopyOptionsController::writeStructure()
{
    const bool on = structureBox_->isChecked();
    // The pop-up keeps its item while it is disabled, so ticking the box again stores the same
    // choice as before.
    structurePopUp_->setEnabled(on);
    // Switching off stores 0 instead of removing the key. Switching on with "full enclosing path"
    // showing stores that item's number, turned from the item's quint64 into the signed integer
    // that showOptions() reads.
    options_.setValue(Action::keepFolderStructureKey, on ? qint64(structurePopUp_->currentData().toULongLong()) : qint64(0));
    emit changed();
}
