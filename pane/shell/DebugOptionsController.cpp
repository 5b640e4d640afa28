/*
 * Shows a sheet with the logging settings and stores them in the preference domain. runForWindow
 * makes the sheet when there is none and refills its boxes from the domain at each showing, so
 * cancelled edits don't come back. validateUI ties the two tag boxes to the debug box, and confirm
 * writes the settings, notifies the helper and closes the sheet. The box pointers belong to the
 * sheet and are valid only while it exists.
 */
#include "pane/shell/DebugOptionsController.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pane/preview/FileRevealer.h"
#include "pemmet/Logging.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/Pref.h"
#include "platform/ui/SheetDialog.h"
#include "platform/core/PreferenceDomain.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {
const QString logTagsKey = QStringLiteral("LogTags");
}

ComVantorel_FerloDebugOptionsController::ComVantorel_FerloDebugOptionsController(ComVantorel_FerloPref& pref,
                                                                                 QObject* parent)
    : QObject(parent), pref_(pref)
{
}

ComVantorel_FerloDebugOptionsController::~ComVantorel_FerloDebugOptionsController()
{
    // If the sheet was destroyed earlier, the QPointer is null and this does nothing.
    delete sheet_;
}

void ComVantorel_FerloDebugOptionsController::makeSheet(QWidget* window)
{
    sheet_ = ComVantorel_FerloSheetDialog::make(window, QStringLiteral("FerloDebugOptions"), tr("Debug Options"));
    auto* layout = new QVBoxLayout(sheet_);
    debug_ = new QCheckBox(tr("Write &debugging details to the log"));
    connection_ = new QCheckBox(tr("Include &connections to the helper"));
    prediction_ = new QCheckBox(tr("Include &predicted run times"));
    layout->addWidget(debug_);
    layout->addWidget(connection_);
    layout->addWidget(prediction_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    showHelper_ = buttons->addButton(tr("Show &Helper"), QDialogButtonBox::ActionRole);
    showHelper_->setObjectName(QStringLiteral("ShowHelperButton"));
    showHelper_->setToolTip(tr("Shows the helper application in the file manager."));
    // A button of the box: it must not close the sheet.
    showHelper_->setAutoDefault(false);
    connect(showHelper_, &QPushButton::clicked, this, &ComVantorel_FerloDebugOptionsController::showFerloHelper);
    layout->addWidget(buttons);
    connect(debug_, &QCheckBox::toggled, this, &ComVantorel_FerloDebugOptionsController::validateUI);
    // confirm() closes the sheet itself once it has written; Cancel goes straight to reject, so
    // nothing is stored.
    connect(buttons, &QDialogButtonBox::accepted, this, &ComVantorel_FerloDebugOptionsController::confirm);
    connect(buttons, &QDialogButtonBox::rejected, sheet_, &QDialog::reject);
}

void ComVantorel_FerloDebugOptionsController::runForWindow(QWidget* window)
{
    // Also true after the sheet was destroyed; making it again renews the box pointers too.
    if (!sheet_)
        makeSheet(window);
    const platform::PreferenceDomain& domain = pref_.domain();
    QStringList tags;
    for (const platform::Value& tag : domain.arrayValue(logTagsKey))
        tags.append(tag.toString());
    debug_->setChecked(domain.boolValue(ComVantorel_FerloPref::debugKey));
    connection_->setChecked(tags.contains(connectionTag));
    prediction_->setChecked(tags.contains(predictionTag));
    // toggled fires only on a change, so a debug box that already held the stored value would not
    // update the tag boxes.
    validateUI();
    sheet_->open();
}

void ComVantorel_FerloDebugOptionsController::validateUI()
{
    connection_->setEnabled(debug_->isChecked());
    prediction_->setEnabled(debug_->isChecked());
}

void ComVantorel_FerloDebugOptionsController::confirm()
{
    platform::PreferenceDomain& domain = pref_.domain();
    domain.setValue(ComVantorel_FerloPref::debugKey, debug_->isChecked() ? 1 : 0);
    // send() doesn't launch a helper; when none is running, its false is ignored and the settings
    // are stored all the same.
    pref_.helperConnection().send(ComVantorel_FerloHelper::Scheduler::updateDebugState);
    // Built from the ticks, not from whether the boxes are enabled, so the tags outlast debugging
    // being off. With neither ticked, an empty array is stored.
    platform::Array tags;
    if (connection_->isChecked())
        tags.append(connectionTag);
    if (prediction_->isChecked())
        tags.append(predictionTag);
    domain.setValue(logTagsKey, tags);
    sheet_->accept();
}

bool ComVantorel_FerloDebugOptionsController::showFerloHelper()
{
    const QString helper = ComVantorel_FerloCommon::ferloHelperPath();
    if (helper.isEmpty()) {
        PemmetLog(QStringLiteral("Could not find the helper application to show."));
        return false;
    }
    ComVantorel_FerloFileRevealer::reveal(helper, ComVantorel_FerloCommon::busConnection());
    // Tells that the reveal was asked for, not how it went.
    return true;
}
