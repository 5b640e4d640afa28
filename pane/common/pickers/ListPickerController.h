#pragma once

#include "pane/common/pickers/PickerFilterProxy.h"
#include "pane/common/pickers/PickerListLoader.h"
#include "pane/common/pickers/PickerTableModel.h"

#include "pane/common/pickers/ListPickerPanel.h"

#include "platform/core/ExpiringCache.h"
#include "platform/ui/Popover.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>


// A searchable list in a popover, from which one entry is picked: the base
// of the kind picker and the attribute picker. The list is gathered once per
// controller, off the main thread (ComVantorel_FerloPickerListLoader), and
// kept in a cache shared with later controllers for a while, so that a later
// opening (even from a new sheet) shows it at once. Each closing stores the
// list in the cache again, restarting its time.
//
// Each opening clears the selection and the search; the close handler gets
// the picked row, or none when the popover closed without a selection, as
// soon as the popover is dismissed (before it has faded out).
class ComVantorel_FerloListPickerController : public QObject {
    Q_OBJECT

public:
    using PickerRow = ComVantorel_FerloPickerRow;
    using Rows = ComVantorel_FerloPickerRows;
    using Cache = platform::ExpiringCache<Rows>;
    using CloseHandler = std::function<void(const std::optional<PickerRow>& picked)>;

    struct Settings {
        QString cacheKey;
        double cacheSeconds = 0;
        bool showsDescriptions = false;
        QSize minimumSize;
        // The user may make the popover larger than the list needs.
        bool resizable = false;
    };

    ComVantorel_FerloListPickerController(Settings settings, std::shared_ptr<Cache> cache,
                                          ComVantorel_FerloPickerListLoader::Source source, QObject* parent = nullptr);
    ~ComVantorel_FerloListPickerController() override;

    // Whether the popover fades in and out (the desktop's reduced-motion
    // setting); none fades.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }

    // Opens the popover on `anchor` (pointing at `rectInAnchor`, the whole
    // anchor when empty); `close` runs once when it closes.
    void runForWindow(QWidget* anchor, CloseHandler close, QRect rectInAnchor = {});
    // Takes the cached list, or starts gathering it, unless there is one.
    void initializeList();
    bool isLoading() const { return loader_.isLoading(); }
    // The whole list, in arrival order.
    const Rows& allRows() const { return model_->rows(); }
    // The selected row; none without a selection.
    std::optional<PickerRow> objectValue() const;
    // Closes the popover, handing over the selected row.
    void close();

    // The parts, for the rows that use the picker and for tests.
    ComVantorel_FerloPickerTableModel* model() const { return model_; }
    ComVantorel_FerloPickerFilterProxy* proxy() const { return proxy_; }
    ComVantorel_FerloListPickerPanel* panel() const { return panel_; }
    platform::ui::Popover* popover() const { return popover_; }

signals:
    // A batch arrived or the load ended.
    void listChanged();

private:
    void receive(const Rows& rows, bool last);
    void handOver();

    Settings settings_;
    std::shared_ptr<Cache> cache_;
    ComVantorel_FerloPickerListLoader::Source source_;
    ComVantorel_FerloPickerTableModel* model_;
    ComVantorel_FerloPickerFilterProxy* proxy_;
    bool hasList_ = false;
    QPointer<platform::ui::Popover> popover_;
    QPointer<ComVantorel_FerloListPickerPanel> panel_;
    CloseHandler close_;
    QPointer<const platform::ui::MotionSetting> motion_;
    // Last: destroyed first, so that no batch reaches a half-destroyed controller.
    ComVantorel_FerloPickerListLoader loader_;
};
