#pragma once

#include "pane/common/pickers/PickerRow.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Builds a picker's list off the main thread, for catalogues that are slow
// to ask one entry at a time: the leading rows (the system's own) and then
// one row per name, handed to the main thread every `batchSize` names. The
// thread shares only a cancel flag and the source with the main thread:
// cancelling (or destroying the loader) stops it before its next name, and
// the batches are delivered in the receiving object's context, so a batch
// still in flight when the receiver goes is dropped. Nothing waits.
class ComVantorel_FerloPickerListLoader {
public:
    static constexpr int batchSize = 20;

    // Everything here runs on the loading thread: it must not touch the
    // receiver or any widget.
    struct Source {
        std::function<ComVantorel_FerloPickerRows()> leadingRows;
        std::function<QStringList()> names;
        // None for a name that should not be listed.
        std::function<std::optional<ComVantorel_FerloPickerRow>(const QString& name)> rowForName;
    };
    using Delivery = std::function<void(const ComVantorel_FerloPickerRows& rows, bool last)>;

    ComVantorel_FerloPickerListLoader();
    ~ComVantorel_FerloPickerListLoader();
    ComVantorel_FerloPickerListLoader(const ComVantorel_FerloPickerListLoader&) = delete;
    ComVantorel_FerloPickerListLoader& operator=(const ComVantorel_FerloPickerListLoader&) = delete;

    // Starts a load whose batches reach `deliver` on `receiver`'s thread; the
    // first batch follows the first name, so the leading rows show at once.
    void start(QObject* receiver, Source source, Delivery deliver);
    // Stops the running load; none of its later batches is delivered.
    void cancel();
    // From start() until the last batch was delivered or the load cancelled.
    bool isLoading() const { return loading_; }

private:
    std::shared_ptr<std::atomic_bool> cancelled_;
    bool loading_ = false;
};
