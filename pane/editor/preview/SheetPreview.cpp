#include "pane/editor/preview/SheetPreview.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "pane/editor/preview/PreviewStatusIcon.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/preview/SampleFileFilter.h"
#include "pane/editor/preview/SamplePanel.h"
#include "pemmet/PathHelpers.h"
#include "platform/ui/AlertService.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

using Status = ComVantorel_FerloSamplePreview::Status;

const char* const connectedProperty = "ferloPreviewConnected";

QIcon statusIcon(const QStyle* style, Status status)
{
    return ComVantorel_FerloPreviewStatusIcon::icon(style, status);
}

Status recordStatus(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record)
{
    if (!record)
        return Status::none;
    if (record->errorString())
        return Status::error;
    return record->doesMatch() ? Status::matches : Status::doesNotMatch;
}

} // namespace

ComVantorel_FerloSheetPreview::ComVantorel_FerloSheetPreview(ComVantorel_FerloSheetPreviewHost& host,
                                                             const ComVantorel_FerloRuleSchema& schema, Admits admits,
                                                             QObject* parent)
    : QObject(parent), host_(host), schema_(schema), admits_(std::move(admits)),
      preview_(std::make_unique<ComVantorel_FerloSamplePreview>([this] { return host_.previewRuleCopy(); }))
{
    preview_->setPostponeCheck([this] { return host_.previewIsInDrag(); });
    preview_->setConditionSource([this] { return host_.previewConditionCopies(); });
    bar_ = new QWidget;
    auto* layout = new QHBoxLayout(bar_);
    layout->setContentsMargins(0, 0, 0, 0);
    badge_ = new QLabel;
    badge_->setObjectName(QStringLiteral("previewBadge"));
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("previewMessage"));
    message_->setAccessibleName(tr("Preview result"));
    button_ = new QToolButton;
    button_->setObjectName(QStringLiteral("preview"));
    button_->setText(tr("Preview…"));
    button_->setCheckable(true);
    button_->setAccessibleName(tr("Preview"));
    button_->setToolTip(tr("Select file to preview"));
    layout->addWidget(badge_);
    layout->addWidget(message_);
    layout->addWidget(button_);
    badge_->hide();
    message_->hide();
    connect(button_, &QToolButton::clicked, this, [this] { togglePreview(); });
    connect(preview_.get(), &ComVantorel_FerloSamplePreview::evaluated, this,
            [this](const ComVantorel_FerloSamplePreview::Result& result) { showResult(result); });
}

ComVantorel_FerloSheetPreview::~ComVantorel_FerloSheetPreview()
{
    qDeleteAll(popovers_);
    if (bar_ && !bar_->parent())
        delete bar_;
}

void ComVantorel_FerloSheetPreview::setFolder(const ComVantorel_FerloFolder::Ptr& folder)
{
    stop();
    folder_ = folder;
}

QStringList ComVantorel_FerloSheetPreview::smartFolderContents()
{
    const auto folder = folder_.lock();
    if (!folder || !folder->isSmartFolder())
        return {};
    // Read once per preview: a smart folder's query is not cheap.
    if (!smartContents_)
        smartContents_ = folder->contents().value_or(QStringList());
    return *smartContents_;
}

bool ComVantorel_FerloSheetPreview::previewFile(const QString& path)
{
    const auto folder = folder_.lock();
    if (!folder)
        return false;
    if (!admits_ || !admits_(*folder, smartFolderContents(), path)) {
        host_.previewAlerts().ask(
            host_.previewWindow(),
            {tr("Cannot preview file."),
             tr("The file to be previewed must be under folder “%1”.").arg(folder->displayName()), {tr("OK")}},
            [](int) {});
        return false;
    }
    preview_->setSampleFile(pemmetStringByResolvingSymlinksInPath(folder->path()),
                            ComVantorel_FerloCommon::dbPathForFolder(*folder), path);
    button_->setChecked(true);
    button_->setToolTip(tr("Previewing “%1”. Click to stop preview.").arg(QFileInfo(path).fileName()));
    refreshEditingState();
    host_.previewStarted();
    return true;
}

void ComVantorel_FerloSheetPreview::togglePreview()
{
    if (preview_->isPreviewMode()) {
        stop();
        return;
    }
    button_->setChecked(false);
    choose();
}

void ComVantorel_FerloSheetPreview::choose()
{
    const auto folder = folder_.lock();
    if (!folder)
        return;
    auto* dialog = new ComVantorel_FerloSamplePanel(host_.previewWindow(), tr("Preview"), folder->path());
    dialog->setObjectName(QStringLiteral("previewPanel"));
    dialog->setOption(QFileDialog::DontResolveSymlinks);
    dialog->setLabelText(QFileDialog::Accept, tr("Preview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const auto admitted = [this](const QString& path) {
        const auto scope = folder_.lock();
        return scope && admits_ && admits_(*scope, smartFolderContents(), path);
    };
    auto* filter = new ComVantorel_FerloSampleFileFilter(admitted, dialog);
    dialog->setProxyModel(filter);
    const auto* files = qobject_cast<const QFileSystemModel*>(filter->sourceModel());
    if (files && !folder->isSmartFolder()) {
        // Browsing out of the folder (by any way the panel offers) leads
        // back into it, once the panel is done with the move.
        const QString root = pemmetStringByResolvingSymlinksInPath(folder->path());
        connect(
            files, &QFileSystemModel::rootPathChanged, dialog,
            [dialog, root](const QString& directory) {
                if (!pemmetPathFromAncestor(pemmetStringByResolvingSymlinksInPath(directory), root))
                    dialog->setDirectory(root);
            },
            Qt::QueuedConnection);
    }
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { previewFile(path); });
    dialog->open();
}

void ComVantorel_FerloSheetPreview::stop()
{
    preview_->stop();
    smartContents_.reset();
    button_->setChecked(false);
    button_->setToolTip(tr("Select file to preview"));
    badge_->hide();
    message_->hide();
    for (QToolButton* row : host_.previewConditionButtons())
        row->hide();
    for (ComVantorel_FerloRuleRowPreviewController* popover : std::as_const(popovers_))
        popover->close();
    rowRecords_.clear();
}

void ComVantorel_FerloSheetPreview::ruleWasEdited()
{
    preview_->ruleWasEdited();
    refreshEditingState();
}

void ComVantorel_FerloSheetPreview::refreshEditingState()
{
    const bool editing = preview_->isBeingEdited();
    badge_->setEnabled(!editing);
    message_->setEnabled(!editing);
    for (ComVantorel_FerloRuleRowPreviewController* popover : std::as_const(popovers_))
        popover->setCriteriaIsBeingEdited(editing);
}

void ComVantorel_FerloSheetPreview::showResult(const ComVantorel_FerloSamplePreview::Result& result)
{
    const Status status = ComVantorel_FerloSamplePreview::statusOf(result);
    const QString text = ComVantorel_FerloSamplePreview::statusText(status);
    badge_->setPixmap(statusIcon(bar_->style(), status).pixmap(16, 16));
    badge_->setVisible(status != Status::none);
    message_->setVisible(status != Status::none);
    message_->setToolTip(result.error.value_or(QString()));
    if (message_->text() != text) {
        message_->setText(text);
        message_->setAccessibleDescription(text);
        QAccessibleEvent event(message_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    const QList<QToolButton*> buttons = host_.previewConditionButtons();
    // Rows deleted since take their records and popovers with them.
    for (auto it = popovers_.begin(); it != popovers_.end();) {
        if (buttons.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        rowRecords_.remove(it.key());
        it = popovers_.erase(it);
    }
    for (qsizetype index = 0; index < buttons.size(); ++index)
        showRowResult(buttons[index], index < result.conditionRecords.size() ? result.conditionRecords[index] : nullptr);
    refreshEditingState();
}

void ComVantorel_FerloSheetPreview::showRowResult(QToolButton* button,
                                                  const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record)
{
    const Status status = recordStatus(record);
    rowRecords_.insert(button, record);
    button->setVisible(status != Status::none);
    button->setIcon(statusIcon(button->style(), status));
    const QString name = status == Status::matches ? tr("Condition matches")
                       : status == Status::error   ? tr("Error evaluating condition")
                                                   : tr("Condition does not match");
    button->setAccessibleName(name);
    button->setToolTip(record && record->errorString() ? *record->errorString() : name);
    if (!button->property(connectedProperty).toBool()) {
        button->setProperty(connectedProperty, true);
        connect(button, &QToolButton::clicked, this, [this, button] { showRowPreview(button); });
    }
    if (ComVantorel_FerloRuleRowPreviewController* popover = popovers_.value(button))
        popover->update(record);
}

void ComVantorel_FerloSheetPreview::showRowPreview(QToolButton* button)
{
    ComVantorel_FerloRuleRowPreviewController*& popover = popovers_[button];
    if (!popover) {
        popover = new ComVantorel_FerloRuleRowPreviewController(host_.previewWindow(), schema_);
        popover->popover()->setMotionSetting(host_.motionSetting());
        popover->setCriteriaIsBeingEdited(preview_->isBeingEdited());
    }
    popover->open(button, rowRecords_.value(button));
}

ComVantorel_FerloRuleRowPreviewController* ComVantorel_FerloSheetPreview::popoverOf(QToolButton* button) const
{
    return popovers_.value(button);
}
