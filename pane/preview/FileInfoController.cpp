/*
 * Shows one file's attributes in a panel that lives first in a popover and, once detached, in a
 * tool window. Showing a file stores it with its rule records, builds or reuses the panel, fills
 * the rule chooser and starts a load; choosing another rule only starts a new load. Each load gets
 * a higher generation number, which the model and the loader both receive, so that a late end of
 * an older load can be told apart. The model belongs to the controller and outlives the panels,
 * which are rebuilt as needed.
 */
#include "pane/preview/FileInfoController.h"

#include "model/files/FileData.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleMatchRecord.h"
#include "pane/preview/FileInfoPanel.h"
#include "pane/preview/FileInfoRowDelegate.h"
#include "pane/preview/FileInfoTableModel.h"
#include "pane/preview/FileInfoTableView.h"
#include "platform/ui/Popover.h"

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Controller = ComVantorel_FerloFileInfoController;

QIcon iconFor(Controller::RuleStatus status)
{
    switch (status) {
    case Controller::RuleStatus::Matched:
        // The second icon is the fallback for themes that lack the symbolic one.
        return QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic"), QIcon::fromTheme(QStringLiteral("dialog-ok")));
    case Controller::RuleStatus::NotMatched:
        return QIcon::fromTheme(QStringLiteral("window-close-symbolic"));
    case Controller::RuleStatus::Error:
        return QIcon::fromTheme(QStringLiteral("dialog-warning-symbolic"),
                                QIcon::fromTheme(QStringLiteral("dialog-warning")));
    case Controller::RuleStatus::NotEvaluated:
        break;
    }
    return {};
}

// A record whose rule is not a ComVantorel_FerloRule has no active state to ask for and counts as
// active.
bool isActiveRule(const ComVantorel_FerloRuleMatchRecord& record)
{
    const auto* rule = dynamic_cast<const ComVantorel_FerloRule*>(record.rule().get());
    return !rule || rule->isActive();
}

QString ruleName(const ComVantorel_FerloRuleMatchRecord& record)
{
    if (const auto* rule = dynamic_cast<const ComVantorel_FerloMatchedRule*>(record.rule().get()))
        return rule->name();
    return Controller::tr("Rule");
}

} // namespace

ComVantorel_FerloFileInfoController::ComVantorel_FerloFileInfoController(
    QObject* parent, ComVantorel_FerloFileInfoLoader::Source source)
    : QObject(parent), loader_(std::move(source)), model_(new ComVantorel_FerloFileInfoTableModel(this))
{
}

ComVantorel_FerloFileInfoController::~ComVantorel_FerloFileInfoController()
{
    // Stops the load before the widgets go. Deleting the tool window also fires its destroyed
    // handler, which calls stopLoading; that works here because the members still exist in the
    // destructor body.
    loader_.cancel();
    delete toolWindow_.data();
    delete popover_.data();
}

// The order decides: an error wins even if the record also says it matches, and wasEvaluated is
// asked only when there is neither an error nor a match.
Controller::RuleStatus ComVantorel_FerloFileInfoController::ruleStatus(const ComVantorel_FerloRuleMatchRecord& record)
{
    if (record.errorString())
        return RuleStatus::Error;
    if (record.doesMatch())
        return RuleStatus::Matched;
    return record.wasEvaluated() ? RuleStatus::NotMatched : RuleStatus::NotEvaluated;
}

QString ComVantorel_FerloFileInfoController::ruleStatusText(RuleStatus status)
{
    switch (status) {
    case RuleStatus::Matched:
        return tr("Rule matches");
    case RuleStatus::NotMatched:
        return tr("Rule does not match");
    case RuleStatus::Error:
        return tr("Rule could not be evaluated");
    // Leaves the switch for the shared return. Having no default case lets the compiler warn when
    // a status is added but not handled.
    case RuleStatus::NotEvaluated:
        break;
    }
    return tr("Rule was not evaluated");
}

void ComVantorel_FerloFileInfoController::showFileInfo(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                       const QList<RecordPtr>& ruleMatches, QWidget* anchor)
{
    // Without an anchor there is no place for a new popover, so that is accepted only while a
    // panel exists to be refilled.
    if (!file || (!anchor && !panel_))
        return;
    // Kept as members because choosing another rule later loads the same file again and looks up
    // its record by index.
    file_ = file;
    ruleMatches_ = ruleMatches;
    ensurePanel(anchor);
    fillRulePopUp();
    startLoading();
    // A tool window is brought forward wherever it is, and the anchor is ignored. With neither a
    // tool window nor an anchor, only the content is refreshed.
    if (isDetached()) {
        toolWindow_->show();
        toolWindow_->raise();
    } else if (anchor) {
        popover_->open(anchor);
        panel_->table()->setFocus();
    }
}

void ComVantorel_FerloFileInfoController::showFileInfo(const QString& path, const RecordPtr& rule, QWidget* anchor)
{
    // Prefers the file data the rule was tested against; the path is used only when the record is
    // missing or holds no file.
    std::shared_ptr<ComVantorel_FerloFileData> file = rule && rule->matchedFile()
                                                          ? rule->matchedFile()
                                                          : ComVantorel_FerloFileData::fileDataWithPath(path);
    showFileInfo(file, rule ? QList<RecordPtr>{rule} : QList<RecordPtr>(), anchor);
}

void ComVantorel_FerloFileInfoController::ensurePanel(QWidget* anchor)
{
    // Keeps the panel when it is detached, when no anchor asks for a place, or when the anchor is
    // in the popover's own window. Otherwise the popover is rebuilt for the new window.
    if (panel_ && (isDetached() || !anchor || popover_->window() == anchor->window()))
        return;
    delete popover_.data();
    popover_ = new platform::ui::Popover(anchor ? anchor->window() : nullptr);
    // While detaching, the tool window is already set when the popover closes, so the load goes on
    // in the new place.
    connect(popover_, &platform::ui::Popover::closed, this, [this] {
        if (!isDetached())
            stopLoading();
    });
    panel_ = new ComVantorel_FerloFileInfoPanel;
    popover_->setContent(panel_);
    popover_->setInitialFocus(panel_->table());
    panel_->table()->setModel(model_);
    panel_->table()->setItemDelegate(new ComVantorel_FerloFileInfoRowDelegate(panel_->table()));
    panel_->table()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // activated fires only for a choice by the user, so setCurrentIndex in fillRulePopUp does not
    // start a second load.
    connect(panel_->rulePopUp(), &QComboBox::activated, this, [this] { startLoading(); });
    connect(panel_->detachButton(), &QToolButton::clicked, this, &ComVantorel_FerloFileInfoController::detach);
}

// Adds one entry per record in the same order, since currentMatchRecord uses the entry's index to
// find the record. Inactive rules stay in the list, disabled and without an icon, to keep the
// indexes aligned.
void ComVantorel_FerloFileInfoController::fillRulePopUp()
{
    QComboBox* popUp = panel_->rulePopUp();
    popUp->clear();
    auto* items = qobject_cast<QStandardItemModel*>(popUp->model());
    int chosen = -1;
    for (qsizetype i = 0; i < ruleMatches_.size(); ++i) {
        const ComVantorel_FerloRuleMatchRecord& record = *ruleMatches_.at(i);
        const RuleStatus status = ruleStatus(record);
        const bool active = isActiveRule(record);
        popUp->addItem(active ? iconFor(status) : QIcon(), ruleName(record));
        popUp->setItemData(int(i), ruleStatusText(status), Qt::ToolTipRole);
        popUp->setItemData(int(i), ruleStatusText(status), Qt::AccessibleDescriptionRole);
        if (items && !active)
            items->item(int(i))->setEnabled(false);
        // Takes the first active match. For inactive, not matched, matched, matched this gives
        // index 2.
        if (active && status == RuleStatus::Matched && chosen < 0)
            chosen = int(i);
    }
    // Runs only when nothing matched and takes the first active rule: inactive, not matched, error
    // gives index 1.
    for (qsizetype i = 0; chosen < 0 && i < ruleMatches_.size(); ++i)
        if (isActiveRule(*ruleMatches_.at(i)))
            chosen = int(i);
    // If all rules are inactive the first is shown anyway. With no rules the chooser stays at -1
    // and currentMatchRecord returns null.
    popUp->setCurrentIndex(chosen < 0 ? 0 : chosen);
}

Controller::RecordPtr ComVantorel_FerloFileInfoController::currentMatchRecord() const
{
    const int index = panel_ ? panel_->rulePopUp()->currentIndex() : -1;
    return index >= 0 && index < ruleMatches_.size() ? ruleMatches_.at(index) : nullptr;
}

// Needs panel_ and file_ to be set. The record may be null; the status line is then empty.
void ComVantorel_FerloFileInfoController::startLoading()
{
    const RecordPtr record = currentMatchRecord();
    panel_->statusLabel()->setText(record ? ruleStatusText(ruleStatus(*record)) : QString());
    panel_->table()->scrollToTop();
    // The model learns the new number before the loader starts, so it is ready for the first rows
    // of this load.
    model_->startLoad(++generation_);
    loading_ = true;
    ComVantorel_FerloFileInfoLoader::Delivery delivery;
    delivery.batch = [this](const ComVantorel_FerloFileInfoBatch& batch) { model_->append(batch); };
    delivery.lateValue = [this](const ComVantorel_FerloFileInfoLateValue& value) { model_->updateValue(value); };
    delivery.done = [this](quint64 generation) { loadDone(generation); };
    loader_.start(this, *file_, record.get(), generation_, std::move(delivery));
}

// Ends the load without emitting loadFinished, so that signal means a load that ran to its end.
void ComVantorel_FerloFileInfoController::stopLoading()
{
    loader_.cancel();
    loading_ = false;
}

void ComVantorel_FerloFileInfoController::loadDone(quint64 generation)
{
    // If load 5 is running and load 4 reports its end, the report is dropped and loading_ stays
    // true.
    if (generation != generation_)
        return;
    loading_ = false;
    emit loadFinished();
}

bool ComVantorel_FerloFileInfoController::isOpen() const
{
    return isDetached() ? toolWindow_->isVisible() : popover_ && popover_->isOpen();
}

void ComVantorel_FerloFileInfoController::close()
{
    if (isDetached()) {
        // The window deletes itself on close, and its destroyed signal may come only later, so the
        // load is stopped here directly.
        toolWindow_->close();
        stopLoading();
    } else if (popover_ && popover_->isOpen()) {
        // The closed handler set in ensurePanel stops the load in this case.
        popover_->dismiss();
    } else {
        stopLoading();
    }
}

void ComVantorel_FerloFileInfoController::detach()
{
    if (isDetached() || !panel_)
        return;
    QWidget* owner = popover_ ? popover_->window() : nullptr;
    auto* window = new QWidget(owner, Qt::Tool);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("File Info"));
    auto* layout = new QVBoxLayout(window);
    // Moved out before the popover is dismissed and deleted. From now on the panel belongs to the
    // tool window and is destroyed with it, which clears panel_ and makes the next showFileInfo
    // build a new one.
    panel_->setParent(window);
    layout->addWidget(panel_);
    panel_->detachButton()->hide();
    // Must be set before the popover is dismissed, or the closed handler would take the panel for
    // closed and stop the load.
    toolWindow_ = window;
    connect(window, &QObject::destroyed, this, [this] { stopLoading(); });
    if (popover_) {
        popover_->dismiss();
        popover_->deleteLater();
    }
    // Keeps the panel's size but at least 420 by 360: a panel of 300 by 500 gives a window of 420
    // by 500.
    window->resize(panel_->size().expandedTo(QSize(420, 360)));
    window->show();
    panel_->table()->setFocus();
}
