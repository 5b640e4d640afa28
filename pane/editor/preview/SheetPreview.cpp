/*
 * Previews the sheet's rule against one sample file. A path from the panel or a drop passes the
 * admission check in previewFile and goes to the evaluator, whose results come back through
 * showResult to the badge, the message and the row buttons. State per row is held in hashes keyed
 * by the button's address, so each walk of the rows first forgets the buttons that are gone. An
 * edit comes in through ruleWasEdited, which marks what is shown as out of date until the next
 * result. stop() takes the controls back to idle, and setFolder calls it before changing the
 * folder.
 */
#include "pane/editor/preview/SheetPreview.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "pane/editor/preview/PreviewStatusIcon.h"
#include "pane/editor/preview/PreviewStatusReveal.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/preview/SampleFileFilter.h"
#include "pane/editor/preview/SamplePanel.h"
#include "pane/editor/preview/TimerPreviewDelay.h"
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

// Marks a button whose signals are connected. The mark lives on the button itself, so a new button
// that gets a deleted one's address starts unmarked and is connected in its turn.
const char* const connectedProperty = "ferloPreviewConnected";

QIcon statusIcon(const QStyle* style, Status status)
{
    return ComVantorel_FerloPreviewStatusIcon::icon(style, status);
}

// An error is looked for before the match, so a record that has one shows as an error whatever
// doesMatch() answers. No record means no status.
Status recordStatus(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record)
{
    if (!record)
        return Status::none;
    if (record->errorString())
        return Status::error;
    return record->doesMatch() ? Status::matches : Status::doesNotMatch;
}

} // namespace

// The host and the schema are held by reference and must outlive this object. The evaluator is
// given callbacks instead of a rule, so that it can fetch fresh copies from the host when it needs
// them.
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
    // The message keeps 8 px from the button and the badge 2 px from the
    // message, wherever the message's width puts them.
    layout->setSpacing(0);
    badge_ = new QLabel;
    badge_->setObjectName(QStringLiteral("previewBadge"));
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("previewMessage"));
    button_ = new QToolButton;
    button_->setObjectName(QStringLiteral("preview"));
    button_->setText(tr("Preview…"));
    button_->setCheckable(true);
    button_->setAccessibleName(tr("Preview"));
    button_->setToolTip(tr("Select file to preview"));
    // Badge and message keep to the button, each as wide as it needs.
    layout->addStretch(1);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    message_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(badge_);
    layout->addSpacing(2);
    layout->addWidget(message_);
    layout->addSpacing(8);
    layout->addWidget(button_);
    badge_->hide();
    message_->hide();
    reveal_ = new ComVantorel_FerloPreviewStatusReveal(badge_, message_, this);
    reveal_->setMotionSource([this] { return host_.motionSetting(); });
    // Null selects the timer, so panelDelay_ is set from here on; stop() and choose() use it
    // without a check.
    setPanelDelay(nullptr);
    connect(button_, &QToolButton::clicked, this, [this] { togglePreview(); });
    connect(preview_.get(), &ComVantorel_FerloSamplePreview::evaluated, this,
            [this](const ComVantorel_FerloSamplePreview::Result& result) { showResult(result); });
}

ComVantorel_FerloSheetPreview::~ComVantorel_FerloSheetPreview()
{
    // The open panel's filter calls back into this object, so the panel must not outlive it. A
    // panel that has already closed has deleted itself, and the pointer then reads null.
    delete panel_.data();
    qDeleteAll(popovers_);
    // Once placed in the sheet, the bar belongs to its parent widget; it is deleted here just when
    // it was never placed.
    if (bar_ && !bar_->parent())
        delete bar_;
}

void ComVantorel_FerloSheetPreview::setPanelDelay(std::unique_ptr<ComVantorel_FerloPreviewDelay> delay)
{
    panelDelay_ = delay ? std::move(delay) : std::make_unique<ComVantorel_FerloTimerPreviewDelay>();
}

// Stopping comes first because it drops the cached smart folder contents, which would otherwise
// decide what the new folder admits. lastSample_ is kept. The folder is held weakly: its users
// lock it and give up when it is gone.
void ComVantorel_FerloSheetPreview::setFolder(const ComVantorel_FerloFolder::Ptr& folder)
{
    stop();
    folder_ = folder;
}

// A query that yields no value is cached as an empty list, so it is not tried again until stop()
// clears the cache.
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
    // Without an admission function no path is admitted. This check also covers dropped files,
    // which never met the panel's filter.
    if (!admits_ || !admits_(*folder, smartFolderContents(), path)) {
        host_.previewAlerts().ask(
            host_.previewWindow(),
            {tr("Cannot preview file."),
             tr("The file to be previewed must be under folder “%1”.").arg(folder->displayName()), {tr("OK")}},
            [](int) {});
        return false;
    }
    // Results of another sample say nothing of this one.
    rowRecords_.clear();
    // Until the next result brings the new sample's data, sampleRecord answers null and incomplete
    // rows have nothing to list.
    sampleFile_.reset();
    lastSample_ = path;
    preview_->setSampleFile(pemmetStringByResolvingSymlinksInPath(folder->path()),
                            ComVantorel_FerloCommon::dbPathForFolder(*folder), path);
    // A drop gets here without a click, so the button is checked in code. The evaluator already
    // has its sample by now, since updatePreviewStatus reads its state.
    button_->setChecked(true);
    button_->setToolTip(tr("Previewing “%1”. Click to stop preview.").arg(QFileInfo(path).fileName()));
    updatePreviewStatus();
    host_.previewStarted();
    return true;
}

void ComVantorel_FerloSheetPreview::togglePreview()
{
    if (preview_->isPreviewMode()) {
        stop();
        return;
    }
    // The click has already checked the button. It is unchecked again until previewFile accepts a
    // file, so cancelling the panel leaves it off.
    button_->setChecked(false);
    choose();
}

void ComVantorel_FerloSheetPreview::choose()
{
    const auto folder = folder_.lock();
    if (!folder)
        return;
    auto* dialog = new ComVantorel_FerloSamplePanel(host_.previewWindow(), tr("Preview"), folder->path());
    panel_ = dialog;
    dialog->setObjectName(QStringLiteral("previewPanel"));
    dialog->setMessage(tr("Select a file/folder to preview your rule against."));
    dialog->setOption(QFileDialog::DontResolveSymlinks);
    dialog->setLabelText(QFileDialog::Accept, tr("Preview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The filter asks while the panel is open, after choose() has returned, so the folder is
    // locked anew on each call. The contents come from the cache after the first query.
    const auto admitted = [this](const QString& path) {
        const auto scope = folder_.lock();
        return scope && admits_ && admits_(*scope, smartFolderContents(), path);
    };
    auto* filter = new ComVantorel_FerloSampleFileFilter(admitted, dialog);
    dialog->setProxyModel(filter);
    if (!lastSample_.isEmpty() && QFileInfo::exists(lastSample_)) {
        dialog->setDirectory(QFileInfo(lastSample_).absolutePath());
        dialog->selectFile(lastSample_);
    }
    // Setting the proxy gave the filter the dialog's own file model as its source, so this has to
    // come after it. A smart folder admits a list of items and not a subtree, so the panel is not
    // held to a root there.
    const auto* files = qobject_cast<const QFileSystemModel*>(filter->sourceModel());
    if (files && !folder->isSmartFolder()) {
        // Browsing out of the folder (by any way the panel offers) leads
        // back into it, once the panel is done with the move.
        const QString root = pemmetStringByResolvingSymlinksInPath(folder->path());
        connect(
            files, &QFileSystemModel::rootPathChanged, dialog,
            [dialog, root](const QString& directory) {
                // With the root /docs/work, a move to /docs leads back to /docs/work, while
                // /docs/work/old is left alone. Both sides have their symlinks resolved, so a
                // linked route into the folder counts as inside.
                if (!pemmetPathFromAncestor(pemmetStringByResolvingSymlinksInPath(directory), root))
                    dialog->setDirectory(root);
            },
            Qt::QueuedConnection);
    }
    // The panel has gone by the time the wait ends: the rows' first results
    // do not come in behind it.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { panelDelay_->start(panelDelayMs, [this, path] { previewFile(path); }); });
    dialog->open();
}

void ComVantorel_FerloSheetPreview::stop()
{
    // Rows make their preview buttons when first asked for: only a preview
    // that ran has buttons to hide.
    const bool previewing = preview_->isPreviewMode();
    // A file chosen just before would otherwise start its preview when the wait ran out, after the
    // stop.
    panelDelay_->stop();
    preview_->stop();
    smartContents_.reset();
    button_->setChecked(false);
    button_->setToolTip(tr("Select file to preview"));
    ruleStatus_ = Status::none;
    ruleError_.reset();
    reveal_->hide();
    rowRecords_.clear();
    sampleFile_.reset();
    // Popovers are closed but kept, so a later preview opens them again for the same buttons.
    for (ComVantorel_FerloRuleRowPreviewController* popover : std::as_const(popovers_))
        popover->close();
    // Runs after the evaluator has stopped, so the rows find preview mode off and hide their
    // buttons.
    if (previewing)
        updatePreviewStatus();
}

void ComVantorel_FerloSheetPreview::ruleWasEdited()
{
    if (!preview_->isPreviewMode())
        return;
    // The evaluator hears of the edit first, so that the refresh below reads the editing state
    // that this edit brings.
    preview_->ruleWasEdited();
    // One walk of the rows per edit serves both.
    const QList<Row> rows = host_.previewConditionRows();
    // Refreshing first drops the records of deleted and newly completed rows, so adoptRowError
    // does not take an error from them.
    updatePreviewStatus(rows);
    adoptRowError(rows);
}

void ComVantorel_FerloSheetPreview::adoptRowError(const QList<Row>& rows)
{
    // Mid-drag the rows are not in their places yet.
    if (ruleStatus_ == Status::none || ruleError_ || host_.previewIsInDrag())
        return;
    // The rows' order decides: with no record in the first row, an empty error in the second and
    // "Bad date" in the third, "Bad date" is adopted. ruleError_ is then set, so later edits
    // return early until a new result replaces it.
    for (const Row& row : rows) {
        const RecordPtr record = rowRecords_.value(row.button);
        const std::optional<QString> error = record ? record->errorString() : std::nullopt;
        if (error && !error->isEmpty()) {
            showRuleStatus(Status::error, error);
            return;
        }
    }
}

void ComVantorel_FerloSheetPreview::updatePreviewStatus()
{
    updatePreviewStatus(host_.previewConditionRows());
}

void ComVantorel_FerloSheetPreview::updatePreviewStatus(const QList<Row>& rows)
{
    const bool previewing = preview_->isPreviewMode();
    const bool editing = preview_->isBeingEdited();
    badge_->setEnabled(!editing);
    message_->setEnabled(!editing);
    // Comes before the loop, so that the rows are not updated from entries of deleted buttons.
    forgetGoneRows(rows);
    for (const Row& row : rows)
        updateRowStatus(row, previewing, editing);
}

void ComVantorel_FerloSheetPreview::updateRowStatus(const Row& row, bool previewing, bool editing)
{
    QToolButton* button = row.button;
    ComVantorel_FerloRuleRowPreviewController* popover = popovers_.value(button);
    // A row that cannot be judged by the sample alone keeps its button hidden even during a
    // preview.
    const bool shown = previewing && row.testsSample;
    button->setVisible(shown);
    if (!shown) {
        invalidRows_.remove(button);
        if (popover)
            popover->close();
        return;
    }
    // This runs at each refresh; connecting again would open the popover several times for one
    // click.
    if (!button->property(connectedProperty).toBool()) {
        button->setProperty(connectedProperty, true);
        connect(button, &QToolButton::clicked, this, [this, button] { showRowPreview(button); });
        // The image lightens while the button is held down, as a pressed button's does.
        connect(button, &QToolButton::pressed, this, [this, button] {
            button->setIcon(ComVantorel_FerloPreviewStatusIcon::pressed(rowIcons_.value(button), button->iconSize()));
        });
        connect(button, &QToolButton::released, this, [this, button] { button->setIcon(rowIcons_.value(button)); });
    }
    // When a row goes from incomplete to complete, its entry leaves invalidRows_ and its sample
    // record is dropped. The test below then finds no record, and the button reads "Condition not
    // evaluated yet" until a result arrives.
    const bool invalid = !row.valid;
    // A row just completed has no result yet; the sample's values are none.
    if (!invalid && invalidRows_.remove(button))
        rowRecords_.remove(button);
    if (invalid)
        invalidRows_.insert(button);
    // An incomplete row's button shows the sample's values, which no edit
    // makes stale; a result may be, until the evaluation that follows.
    button->setEnabled(invalid || !editing);
    // A valid row that has a record is left alone here: showRowResult has already set its icon,
    // name and tool tip.
    if (invalid || !rowRecords_.contains(button)) {
        const QString name = invalid ? tr("Show the previewed item's value") : tr("Condition not evaluated yet");
        setRowIcon(button, ComVantorel_FerloPreviewStatusIcon::info(button->style()));
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
    if (popover) {
        popover->setCriteriaIsBeingEdited(editing);
        popover->setCriteriaIsInvalid(invalid);
    }
    if (!invalid)
        return;
    // Built anew at each refresh, so a change of the row's attribute shows at once.
    const RecordPtr record = sampleRecord(row.field);
    rowRecords_.insert(button, record);
    if (popover)
        popover->update(record);
}

// The addresses of gone buttons may dangle, so they are compared here and never dereferenced.
void ComVantorel_FerloSheetPreview::forgetGoneRows(const QList<Row>& rows)
{
    QSet<QToolButton*> buttons;
    for (const Row& row : rows)
        buttons.insert(row.button);
    // A row deleted since takes its record and popover with it; its button's
    // address may come back as another row's.
    for (auto it = popovers_.begin(); it != popovers_.end();) {
        if (buttons.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = popovers_.erase(it);
    }
    for (auto it = rowRecords_.begin(); it != rowRecords_.end();)
        it = buttons.contains(it.key()) ? std::next(it) : rowRecords_.erase(it);
    for (auto it = rowIcons_.begin(); it != rowIcons_.end();)
        it = buttons.contains(it.key()) ? std::next(it) : rowIcons_.erase(it);
    for (auto it = invalidRows_.begin(); it != invalidRows_.end();)
        it = buttons.contains(*it) ? std::next(it) : invalidRows_.erase(it);
}

ComVantorel_FerloSheetPreview::RecordPtr ComVantorel_FerloSheetPreview::sampleRecord(const platform::Value& field) const
{
    if (!sampleFile_)
        return nullptr;
    // Not evaluated: the popover lists the field without a result.
    auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(nullptr, sampleFile_);
    // A string is taken as an attribute key and an object as a token. A field that is neither
    // leaves the record with the file alone.
    if (field.isString())
        record->addMatchedField(field);
    else if (const platform::ObjectPtr token = field.toObject())
        record->recordValuesForTokens({token});
    return record;
}

void ComVantorel_FerloSheetPreview::showResult(const ComVantorel_FerloSamplePreview::Result& result)
{
    showRuleStatus(ComVantorel_FerloSamplePreview::statusOf(result), result.error);
    // Set before the refresh at the end, which builds the incomplete rows' records from it.
    sampleFile_ = result.sampleFile;
    const QList<Row> rows = host_.previewConditionRows();
    forgetGoneRows(rows);
    // Records pair with rows by index, as the host gives both lists in the same order. With three
    // rows and two records, the third row gets null and shows as not evaluated.
    for (qsizetype index = 0; index < rows.size(); ++index)
        if (rows[index].valid && rows[index].testsSample)
            showRowResult(rows[index].button,
                          index < result.conditionRecords.size() ? result.conditionRecords[index] : nullptr);
    updatePreviewStatus(rows);
}

void ComVantorel_FerloSheetPreview::showRuleStatus(Status status, const std::optional<QString>& error)
{
    ruleStatus_ = status;
    ruleError_ = error;
    const QString text = ComVantorel_FerloSamplePreview::statusText(status);
    badge_->setPixmap(statusIcon(bar_->style(), status).pixmap(16, 16));
    message_->setToolTip(error.value_or(QString()));
    // Assistive technology is told of a changed text alone: two matching results in a row are
    // announced once.
    if (message_->text() != text) {
        message_->setText(text);
        message_->setAccessibleDescription(text);
        QAccessibleEvent event(message_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (status == Status::none)
        reveal_->hide();
    else
        reveal_->show();
}

void ComVantorel_FerloSheetPreview::setRowIcon(QToolButton* button, const QIcon& icon)
{
    // The plain image is stored even while the button is held down, because releasing it restores
    // the image from here. A result that arrives during a press shows lightened at once.
    rowIcons_.insert(button, icon);
    button->setIcon(button->isDown() ? ComVantorel_FerloPreviewStatusIcon::pressed(icon, button->iconSize()) : icon);
}

void ComVantorel_FerloSheetPreview::showRowResult(QToolButton* button, const RecordPtr& record)
{
    const Status status = recordStatus(record);
    ComVantorel_FerloRuleRowPreviewController* popover = popovers_.value(button);
    invalidRows_.remove(button);
    if (status == Status::none) {
        // Shown as not evaluated (updatePreviewStatus).
        rowRecords_.remove(button);
        if (popover)
            popover->update(nullptr);
        return;
    }
    rowRecords_.insert(button, record);
    setRowIcon(button, statusIcon(button->style(), status));
    // Status::none has returned above, so the last case can only be a condition that does not
    // match.
    const QString name = status == Status::matches ? tr("Condition matches")
                       : status == Status::error   ? tr("Error evaluating condition")
                                                   : tr("Condition does not match");
    button->setAccessibleName(name);
    button->setToolTip(record && record->errorString() ? *record->errorString() : name);
    if (popover)
        popover->update(record);
}

void ComVantorel_FerloSheetPreview::showRowPreview(QToolButton* button)
{
    // This is a reference into popovers_, and a first click inserts a null entry that is filled
    // below. Nothing may add or remove entries while it is in use.
    ComVantorel_FerloRuleRowPreviewController*& popover = popovers_[button];
    if (!popover) {
        popover = new ComVantorel_FerloRuleRowPreviewController(host_.previewWindow(), schema_);
        popover->popover()->setMotionSetting(host_.motionSetting());
        popover->setCriteriaIsBeingEdited(preview_->isBeingEdited());
    }
    // Set at each opening, since a popover made just now has missed the earlier refreshes. The
    // record passed on may be null, for a row not evaluated yet.
    popover->setCriteriaIsInvalid(invalidRows_.contains(button));
    popover->open(button, rowRecords_.value(button));
}

ComVantorel_FerloRuleRowPreviewController* ComVantorel_FerloSheetPreview::popoverOf(QToolButton* button) const
{
    // value() answers null for an unknown button without adding an entry, as operator[] would.
    return popovers_.value(button);
}
