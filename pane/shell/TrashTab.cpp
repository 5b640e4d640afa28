/*
 * Builds the controls of the Trash tab once, in the constructor, and connects them to setters of
 * the pane controller. Stored values travel the other way in refresh(), which has to run before
 * the tab shows them. Enabled states that depend on the settings are worked out in refresh()
 * alone, so a toggled box changes its neighbours only when refresh() runs afterwards. The ids of
 * the radio buttons are the link between both directions: they are what gets stored and what
 * refresh() looks up.
 */
#include "pane/shell/TrashTab.h"

#include "model/engine/TrashSettings.h"
#include "model/files/Common.h"
#include "pane/shell/Pref.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

std::vector<ComVantorel_FerloUnitField::UnitPtr> timeUnitsTwoToSix()
{
    const auto& all = ComVantorel_PemmetUnit::timeUnits();
    // The end is exclusive: begin() + 2 up to begin() + 7 gives positions 2, 3, 4, 5 and 6. The
    // list must therefore hold at least seven units. Position 4, the unit of the default age, is
    // among them.
    return {all.begin() + 2, all.begin() + 7};
}

std::vector<ComVantorel_FerloUnitField::UnitPtr> sizeUnits()
{
    const auto& all = ComVantorel_PemmetUnit::dataCapacityUnits();
    // Position 2 is the unit refresh() uses for plain byte counts and position 3 that of the
    // default size, so both can be shown here. The disk percentage is not part of the capacity
    // list and is added separately.
    return {all.at(2), all.at(3), ComVantorel_FerloCommon::diskPercentageUnit()};
}

// Makes one choice of a group. The tag becomes the button's id, which the idToggled handlers
// receive, and the list lets refresh() enable or disable all choices together. The button starts
// without a parent; the layout, already set on a group box, gives it one.
QRadioButton* addRadio(QButtonGroup* group, QList<QRadioButton*>& list, QLayout* layout, const QString& title, int tag)
{
    auto* button = new QRadioButton(title);
    group->addButton(button, tag);
    list.append(button);
    layout->addWidget(button);
    return button;
}

} // namespace

// The connections come last, so setting up the controls stores nothing. The controller is kept by
// reference and must outlive the tab.
ComVantorel_FerloTrashTab::ComVantorel_FerloTrashTab(ComVantorel_FerloPref& pref, QWidget* parent)
    : QWidget(parent), pref_(pref)
{
    auto* layout = new QVBoxLayout(this);
    auto* trashBox = new QGroupBox(tr("Trash"));
    auto* trash = new QVBoxLayout(trashBox);

    // The two limits share one grid so that their amounts line up.
    auto* limits = new QGridLayout();
    ageCheckbox_ = new QCheckBox(tr("Delete files that have been in the Trash &longer than"));
    ageField_ = new ComVantorel_FerloUnitField(timeUnitsTwoToSix(), tr("Maximum age in the Trash"));
    limits->addWidget(ageCheckbox_, 0, 0);
    limits->addWidget(ageField_, 0, 1);
    sizeCheckbox_ = new QCheckBox(tr("Keep the Trash &smaller than"));
    sizeField_ = new ComVantorel_FerloUnitField(sizeUnits(), tr("Maximum Trash size"));
    limits->addWidget(sizeCheckbox_, 1, 0);
    limits->addWidget(sizeField_, 1, 1);
    limits->setColumnStretch(1, 1);
    trash->addLayout(limits);

    auto* oversizeBox = new QGroupBox(tr("Files larger than the Trash limit"));
    auto* oversizeLayout = new QVBoxLayout(oversizeBox);
    // A button group is no widget and appears in no layout; the tab owns it as its parent. Its ids
    // 0, 1 and 2 are stored as they are and also select the text in oversizeExplanation().
    oversize_ = new QButtonGroup(this);
    addRadio(oversize_, oversizeButtons_, oversizeLayout, tr("&Ignore them in the size"), 0);
    addRadio(oversize_, oversizeButtons_, oversizeLayout, tr("&Delete them right away"), 1);
    addRadio(oversize_, oversizeButtons_, oversizeLayout, tr("&Treat them like other files"), 2);
    oversizeExplanation_ = new QLabel();
    oversizeExplanation_->setWordWrap(true);
    oversizeExplanation_->setEnabled(false);
    oversizeLayout->addWidget(oversizeExplanation_);
    trash->addWidget(oversizeBox);

    auto* secureBox = new QGroupBox(tr("When deleting"));
    auto* secureLayout = new QHBoxLayout(secureBox);
    secureDelete_ = new QButtonGroup(this);
    addRadio(secureDelete_, secureDeleteButtons_, secureLayout, tr("Delete &normally"), 0);
    // Overwriting cannot reach blocks that journals, snapshots or flash wear
    // levelling keep, so the choice says it is a best effort.
    addRadio(secureDelete_, secureDeleteButtons_, secureLayout, tr("Overwrite s&ecurely (best effort)"), 1);
    // back() is the button that the call just before appended, so this has to stay directly after
    // it.
    secureDeleteButtons_.back()->setToolTip(
        tr("Each file is overwritten before it is removed. Journaling and copy-on-write file systems, snapshots, "
           "backups and the wear levelling of SSDs may still keep the old data."));
    secureLayout->addStretch(1);
    trash->addWidget(secureBox);
    layout->addWidget(trashBox);

    auto* sweepBox = new QGroupBox(tr("Application sweep"));
    auto* sweep = new QVBoxLayout(sweepBox);
    appSweep_ = new QCheckBox(tr("When an application is moved to the Trash, offer to &remove its support files"));
    multiuser_ = new QCheckBox(tr("Also look in the support files of &other users"));
    multiuser_->setEnabled(false);
    multiuser_->setToolTip(multiuserUnavailableText());
    multiuser_->setAccessibleDescription(multiuserUnavailableText());
    multiuserExplanation_ = new QLabel(multiuserUnavailableText());
    multiuserExplanation_->setWordWrap(true);
    multiuserExplanation_->setEnabled(false);
    sweep->addWidget(appSweep_);
    sweep->addWidget(multiuser_);
    sweep->addWidget(multiuserExplanation_);
    layout->addWidget(sweepBox);
    layout->addStretch(1);

    // toggled, not clicked: a box switched by the keyboard's accessibility
    // tools or by a screen reader's Toggle must store its setting too.
    connect(ageCheckbox_, &QCheckBox::toggled, this, [this](bool on) { pref_.enableTrashFileAgePurging(on); });
    connect(ageField_, &ComVantorel_FerloUnitField::measurementChanged, this,
            [this] { pref_.updateMaxTrashFileAge(ageField_->measurement()); });
    connect(sizeCheckbox_, &QCheckBox::toggled, this, [this](bool on) { pref_.enableTrashSizePurging(on); });
    connect(sizeField_, &ComVantorel_FerloUnitField::measurementChanged, this,
            [this] { pref_.updateMaxTrashSize(sizeField_->measurement()); });
    // Switching from 0 to 1 reports both button 0 as off and button 1 as on. Only the one that
    // became checked is stored, so a switch writes once, here with true.
    connect(secureDelete_, &QButtonGroup::idToggled, this, [this](int tag, bool checked) {
        if (checked)
            pref_.enableSecureDelete(tag == 1);
    });
    connect(oversize_, &QButtonGroup::idToggled, this, [this](int tag, bool checked) {
        if (checked)
            pref_.updateTrashOversizeFilePurgeBehavior(tag);
    });
    connect(appSweep_, &QCheckBox::toggled, this, [this](bool on) { pref_.enableAppSweep(on); });
}

// Each amount field follows its own limit, the oversize choices follow the size limit, and secure
// deletion needs either limit. The blockers hold until the method returns. Blocking a button group
// silences its idToggled signal but leaves the exclusive checking of its buttons working.
void ComVantorel_FerloTrashTab::refresh()
{
    // Showing the stored settings must not store them again.
    const QSignalBlocker blockers[] = {QSignalBlocker(ageCheckbox_), QSignalBlocker(sizeCheckbox_),
                                       QSignalBlocker(appSweep_),    QSignalBlocker(oversize_),
                                       QSignalBlocker(secureDelete_)};
    const bool age = pref_.doPurgeOldTrashFiles();
    const bool size = pref_.doLimitTrashSize();
    ageCheckbox_->setChecked(age);
    ageField_->setMeasurement(pref_.maxTrashFileAge());
    ageField_->setEnabled(age);
    sizeCheckbox_->setChecked(size);
    const platform::Value maxSize = pref_.maxTrashSize();
    // The stored value is either a measurement object or a plain number. A number is divided by
    // 1e6: 250000000 bytes become 250 in the unit at position 2.
    if (const auto measurement = maxSize.as<ComVantorel_PemmetMeasurement>())
        sizeField_->setMeasurement(measurement);
    else // a plain byte count of older versions, shown in MB
        sizeField_->setMeasurement(std::make_shared<ComVantorel_PemmetMeasurement>(
            maxSize.toReal() / 1e6, ComVantorel_PemmetUnit::dataCapacityUnits().at(2)));
    sizeField_->setEnabled(size);
    const int behaviour = pref_.trashOversizeFilePurgeBehavior();
    // A stored value without a matching button gives null here. The earlier selection then stays,
    // and the explanation below becomes empty.
    if (QAbstractButton* button = oversize_->button(behaviour))
        button->setChecked(true);
    for (QRadioButton* button : oversizeButtons_)
        button->setEnabled(size);
    // Ids 0 and 1 are both added in the constructor, so button() finds one in either case.
    secureDelete_->button(pref_.useSecureDelete() ? 1 : 0)->setChecked(true);
    for (QRadioButton* button : secureDeleteButtons_)
        button->setEnabled(age || size);
    // The age setting matters to the text because ignored files can still be deleted for their
    // age.
    oversizeExplanation_->setText(ComVantorel_FerloTrashSettings::oversizeExplanation(behaviour, age));
    const bool sweep = pref_.isAppSweepEnabled();
    appSweep_->setChecked(sweep);
}
