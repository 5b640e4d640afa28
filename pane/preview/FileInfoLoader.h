#pragma once

#include "pane/preview/FileInfoRow.h"
#include "platform/core/ThreadGroup.h"
#include "platform/core/Value.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class ComVantorel_FerloFileData;
class ComVantorel_FerloRuleMatchRecord;
namespace platform {
struct Error;
}

// Gathers the rows of the file info panel on a thread of its own: the
// attributes of the rule vocabulary that have a value, the built-in
// attributes, the file's metadata and the values the rule's custom tokens
// captured, in that order, handed over in batches while the panel shows.
//
// The thread works on deep copies (the file data with its own record and
// execution context, the match record) so that nothing it reads is written
// by the main thread at the same time. Each load has a generation: batches,
// late values and the end reach the receiver by queued calls carrying it,
// and the receiver drops those of a load it no longer shows. Cancelling
// stops the thread before its next attribute and any size walk it started,
// without waiting; the loader's end waits for every thread it or its size
// walks started, so none outlives the panel.
class ComVantorel_FerloFileInfoLoader {
public:
    static constexpr int batchSize = 15;

    // One attribute of the vocabulary: its key and the name it is shown by.
    struct VocabularyEntry {
        QString key;
        QString displayName;
    };
    // What the thread reads; every function runs on the loading thread.
    struct Source {
        std::function<QList<VocabularyEntry>()> vocabulary;
        // The attribute's value as conditions compare it; may throw.
        std::function<platform::Value(ComVantorel_FerloFileData& file, const QString& key)> value;
        // Measures a size for display, giving up once `stop` is set.
        std::function<std::optional<quint64>(const QString& path, quint64 limit, bool includeHidden,
                                             const std::atomic_bool& stop, platform::Error* error)>
            measureSize;
    };
    struct Delivery {
        std::function<void(const ComVantorel_FerloFileInfoBatch&)> batch;
        std::function<void(const ComVantorel_FerloFileInfoLateValue&)> lateValue;
        std::function<void(quint64 generation)> done;
    };

    // The vocabulary of the shipped rule schema, values by valueForKey and
    // sizes by the platform's content walk.
    static Source defaultSource();
    // The copy the thread works on: the same file with its own deep copies
    // of the record and the execution context.
    static std::shared_ptr<ComVantorel_FerloFileData> backgroundCopy(const ComVantorel_FerloFileData& file);

    explicit ComVantorel_FerloFileInfoLoader(Source source = defaultSource());
    ~ComVantorel_FerloFileInfoLoader();
    ComVantorel_FerloFileInfoLoader(const ComVantorel_FerloFileInfoLoader&) = delete;
    ComVantorel_FerloFileInfoLoader& operator=(const ComVantorel_FerloFileInfoLoader&) = delete;

    // Cancels the running load and starts one for `generation` on copies of
    // `file` and `record` (none: no rule chosen). The delivery's functions
    // run on `receiver`'s thread, and not at all once the load is
    // cancelled: the receiver cancels before it goes.
    void start(QObject* receiver, const ComVantorel_FerloFileData& file,
               const ComVantorel_FerloRuleMatchRecord* record, quint64 generation, Delivery delivery);
    // Stops the running load and its size walk.
    void cancel();
    // Threads of loads and size walks not joined yet (finished ones are
    // joined as new loads start, and all of them when the loader goes).
    std::size_t threadCount() const { return threads_.size(); }

private:
    Source source_;
    std::shared_ptr<std::atomic_bool> cancelled_;
    // The running load's copy of the file: its size and text proxies live
    // as long as it does, so it is kept until the load is cancelled.
    std::shared_ptr<ComVantorel_FerloFileData> background_;
    // Last: its end joins the threads, which read the members above.
    platform::ThreadGroup threads_;
};
