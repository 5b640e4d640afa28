/*
 * Gathers a list once, shows it in a popover and hands the picked row to the caller. Rows enter
 * model_ straight from the cache or, batch by batch, through receive(), and the table shows them
 * through proxy_, which sorts and filters. A picked row leads to close(), whose dismissal raises
 * the popover's closing signal; handOver() then reads the selection and runs the handler.
 */
#include "pane/common/pickers/ListPickerController.h"

#include "pane/common/pickers/ListPickerPanel.h"
#include "pane/common/pickers/PickerTableView.h"

#include "platform/ui/Popover.h"

#include <QItemSelectionModel>
#include <QLineEdit>

ComVantorel_FerloListPickerController::ComVantorel_FerloListPickerController(
    Settings settings, std::shared_ptr<Cache> cache, ComVantorel_FerloPickerListLoader::Source source, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), cache_(std::move(cache)), source_(std::move(source)),
      model_(new ComVantorel_FerloPickerTableModel(settings_.showsDescriptions ? 2 : 1, this)),
      proxy_(new ComVantorel_FerloPickerFilterProxy(this))
{
    proxy_->setSourceModel(model_);
}

ComVantorel_FerloListPickerController::~ComVantorel_FerloListPickerController()
{
    // Cancelled first, so that no batch arrives while the popover and its panel are being torn
    // down.
    loader_.cancel();
    delete popover_;
}

void ComVantorel_FerloListPickerController::initializeList()
{
    if (hasList_)
        return;
    // Set before any rows exist, so that a second call during the load does not start another one.
    hasList_ = true;
    // The optional tells a cached empty list, which is used as it is, from no entry, which starts
    // a load.
    if (const std::optional<Rows> cached = cache_ ? cache_->value(settings_.cacheKey) : std::nullopt) {
        model_->append(*cached);
        emit listChanged();
        return;
    }
    loader_.start(this, source_, [this](const Rows& rows, bool last) { receive(rows, last); });
}

void ComVantorel_FerloListPickerController::receive(const Rows& rows, bool last)
{
    model_->append(rows);
    // The whole model is stored, since `rows` holds just the final batch: of 45 names, the last
    // four.
    if (last && cache_)
        cache_->store(settings_.cacheKey, model_->rows(), settings_.cacheSeconds);
    if (panel_) {
        // The loader clears its loading flag before delivering the last batch, so that batch hides
        // the busy bar.
        panel_->setBusy(isLoading());
        panel_->table()->updateRowHeights();
    }
    emit listChanged();
}

std::optional<ComVantorel_FerloPickerRow> ComVantorel_FerloListPickerController::objectValue() const
{
    if (!panel_)
        return std::nullopt;
    const QModelIndexList selected = panel_->table()->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    // The table's rows are the proxy's, in sorted and filtered order, so the index is mapped back
    // before it is used on the model's rows.
    const QModelIndex source = proxy_->mapToSource(selected.last());
    return model_->rows().value(source.row());
}

void ComVantorel_FerloListPickerController::runForWindow(QWidget* anchor, CloseHandler close, QRect rectInAnchor)
{
    initializeList();
    close_ = std::move(close);
    // Built on the first opening and reused; the QPointer reads null once the popover is
    // destroyed, and the next opening then builds another.
    if (!popover_) {
        popover_ = new platform::ui::Popover(anchor);
        panel_ = new ComVantorel_FerloListPickerPanel(proxy_, settings_.showsDescriptions);
        panel_->setMinimumSize(settings_.minimumSize);
        popover_->setContent(panel_);
        popover_->setInitialFocus(panel_->searchField());
        popover_->setMotionSetting(motion_);
        popover_->setResizable(settings_.resizable);
        connect(panel_->searchField(), &QLineEdit::textChanged, proxy_, &ComVantorel_FerloPickerFilterProxy::setSearchText);
        connect(panel_->table(), &ComVantorel_FerloPickerTableView::rowPicked, this,
                &ComVantorel_FerloListPickerController::close);
        // The choice is handed over as the popover is dismissed, not after
        // its fade: a click on the sheet's OK dismisses it, and OK must see it.
        connect(popover_, &platform::ui::Popover::closing, this, &ComVantorel_FerloListPickerController::handOver);
    }
    // Clearing the field also resets the proxy through textChanged, so the full list is back.
    panel_->searchField()->clear();
    panel_->table()->clearSelection();
    panel_->setBusy(isLoading());
    popover_->open(anchor, rectInAnchor);
    panel_->table()->updateRowHeights();
}

void ComVantorel_FerloListPickerController::close()
{
    if (popover_ && popover_->isVisible())
        popover_->dismiss();
}

void ComVantorel_FerloListPickerController::handOver()
{
    const std::optional<PickerRow> picked = objectValue();
    // A list still loading is not stored, or later controllers would take the partial list as
    // complete.
    if (hasList_ && !isLoading() && cache_)
        cache_->store(settings_.cacheKey, model_->rows(), settings_.cacheSeconds);
    // close_ is emptied before the call, so the handler runs once and may itself open the picker
    // again with a new one.
    if (CloseHandler handler = std::exchange(close_, {}))
        handler(picked);
}
