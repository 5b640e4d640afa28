/*
 * Builds the panel once, in the constructor: a row with the rule chooser and the detach button,
 * then the status line, then the table. Nothing is connected or filled in here; the accessors hand
 * out the widgets for that.
 */
#include "pane/preview/FileInfoPanel.h"

#include "pane/preview/FileInfoTableView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ComVantorel_FerloFileInfoPanel::ComVantorel_FerloFileInfoPanel(QWidget* parent)
    : QWidget(parent), rulePopUp_(new QComboBox(this)), status_(new QLabel(this)),
      table_(new ComVantorel_FerloFileInfoTableView(this)), detach_(new QToolButton(this))
{
    auto* ruleLabel = new QLabel(tr("&Rule:"), this);
    // The buddy lets the label's mnemonic move the focus to the chooser.
    ruleLabel->setBuddy(rulePopUp_);
    rulePopUp_->setAccessibleName(tr("Rule"));
    rulePopUp_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    detach_->setIcon(QIcon::fromTheme(QStringLiteral("window-new")));
    detach_->setText(tr("Keep Open"));
    detach_->setToolTip(tr("Keep the file info open in a window of its own"));
    detach_->setAccessibleName(tr("Keep open"));
    status_->setTextInteractionFlags(Qt::NoTextInteraction);

    // Has no parent until addLayout() below gives it to the outer layout, which then owns it.
    auto* top = new QHBoxLayout;
    top->addWidget(ruleLabel);
    top->addWidget(rulePopUp_, 1);
    top->addWidget(detach_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    // Inside a popover the panel is clipped to its window: room for a dozen rows.
    setMinimumSize(440, 340);
}
