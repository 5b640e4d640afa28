#pragma once

#include "model/files/FileSizeProxy.h"
#include "pane/preview/FileInfoLoader.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class ComVantorel_FerloFileData;
class ComVantorel_FerloRuleMatchRecord;

// The work of one load of the file info panel, on the loading thread (see
// ComVantorel_FerloFileInfoLoader). It owns its copies of the file data and
// the match record; it hands rows over every batchSize rows and the rest at
// the end, and stops before the next attribute once cancelled.
//
// An attribute is listed when it has a value, or when the rule tested it
// (matched or failed): an empty value is exactly what a failed test may be
// about. An attribute whose value cannot be read is left out.
class ComVantorel_FerloFileInfoGatherer {
public:
    using Loader = ComVantorel_FerloFileInfoLoader;

    ComVantorel_FerloFileInfoGatherer(Loader::Source source, std::shared_ptr<ComVantorel_FerloFileData> file,
                                      std::shared_ptr<ComVantorel_FerloRuleMatchRecord> record, quint64 generation,
                                      std::shared_ptr<std::atomic_bool> cancelled, Loader::Delivery delivery);

    void run();
    // Where the size walks of the display start (the loader's own threads).
    void setJobStarter(ComVantorel_FerloFileSizeProxy::JobStarter starter) { jobStarter_ = std::move(starter); }

    // How the record saw `key`.
    static ComVantorel_FerloFileInfoTint tintFor(const ComVantorel_FerloRuleMatchRecord* record, const QString& key);

private:
    bool cancelled() const { return cancelled_->load(); }
    void vocabularyPass();
    void builtInPass();
    void spotlightPass();
    void customPass();
    // Fills the row's value; false when the value is empty.
    bool present(ComVantorel_FerloFileInfoRow& row, const platform::Value& value);
    bool presentSize(ComVantorel_FerloFileInfoRow& row, const platform::Value& value);
    bool presentText(ComVantorel_FerloFileInfoRow& row, const platform::Value& value);
    // Hands a value computed later (on the proxy's thread) to the row `rowId`,
    // unless the load was cancelled by then.
    std::function<void(const QString&)> lateValueSender(int rowId) const;
    void logSkipped(const QString& key, const std::exception& exception) const;
    void addIfShown(ComVantorel_FerloFileInfoRow row, const platform::Value& value);
    void add(ComVantorel_FerloFileInfoRow row);
    void handOver();

    Loader::Source source_;
    std::shared_ptr<ComVantorel_FerloFileData> file_;
    std::shared_ptr<ComVantorel_FerloRuleMatchRecord> record_;
    quint64 generation_;
    std::shared_ptr<std::atomic_bool> cancelled_;
    Loader::Delivery delivery_;
    ComVantorel_FerloFileSizeProxy::JobStarter jobStarter_;
    ComVantorel_FerloFileInfoBatch pending_;
    int nextId_ = 1;
    bool headerAdded_ = false;
};
