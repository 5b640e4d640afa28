#pragma once

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/predicates/Comparable.h"

#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class ComVantorel_FerloFileData;

// The size of a file, or of a folder with everything in it, as a size
// condition compares it ("sizeObject" of the file data, made once per file
// data and kept, so what it learns lasts as long as the file data).
//
// Measuring a big folder is costly, so a comparison measures only as far as
// its limit: once the running total passes the limit the answer is known
// ("larger") and the walk stops. A size measured completely and without
// error is kept; a lower bound (the walk stopped at the limit) or a size
// measured together with an error (a part of the folder could not be read)
// is never kept as the whole, so the next comparison measures again.
//
// Folders compared by size are added to the execution context's "Trigger
// Paths" on every comparison, so that a change anywhere inside brings the
// folder back for evaluation.
//
// Display: in the pane, a caller that sets a completion callback first gets
// "Calculating…" from ferloDisplayValue and later the formatted size through
// the callback, called on a background thread; the worker, which sets none,
// gets the formatted size at once.
//
// The proxy links to its file data weakly and never copies itself (copy()
// answers the proxy). Its state is guarded by its own lock.
class ComVantorel_FerloFileSizeProxy final : public platform::Object, public platform::Comparable {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFileSizeProxy"); }
    static inline const QString calculationErrorException = QStringLiteral("Error calculating file/folder size");
    static constexpr quint64 noLimit = std::numeric_limits<quint64>::max();

    using CompletionBlock = std::function<void(const QString& displayValue)>;
    // How sizes are measured (ComVantorel_PemmetThreadSafeManager's
    // pemmetSizeOfContentsAtPath). A size answered together with *error set
    // counts as failed.
    using SizeMeasurer = std::function<std::optional<quint64>(const QString& path, quint64 limit,
                                                              bool includeHiddenFiles, platform::Error* error)>;

    explicit ComVantorel_FerloFileSizeProxy(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);
    static std::shared_ptr<ComVantorel_FerloFileSizeProxy>
    initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData);

    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;

    // The size in bytes measured up to `limit`: the kept size when there is
    // one; else a fresh measure, kept when it is complete (not above the
    // limit) and error-free. An answer above the limit is only a lower
    // bound. None with *error when the size could not be measured.
    std::optional<quint64> _calculateSizeWithLimit(quint64 limit, platform::Error* error) const;

    // The file's size against `other`'s amount: 1 when larger, -1 when
    // smaller, 0 when equal. The amount is a measurement's canonical value
    // (bytes) or a number; anything else compares with no limit. Raises
    // "Error calculating file/folder size" when the size cannot be measured.
    int compare(const platform::Value& other) const;
    bool isEqualToValue(const platform::Value& other) const { return compare(other) == 0; }
    // compare(), for the platform's comparisons (platform::Comparable); the
    // proxy stands for no plain value.
    std::optional<int> compareTo(const platform::Value& other) const override { return compare(other); }
    // The proxy itself, or a measurement of the same size.
    bool isEqual(const platform::Object& other) const override;

    // Whether the file is among the first `n` (or last -`n`) of its ranked
    // siblings by size.
    bool ferloIsInTheTop(const platform::Value& n) const;
    // Whether the full size differs from the one the current rule saw last
    // (see ComVantorel_FerloValueChange, key "size"). Raises as compare does.
    bool ferloDidChange(const platform::Value& ignored = platform::Value()) const;

    // The formatted size; see the class comment.
    QString ferloDisplayValue();
    void setCachedDisplayValue(const QString& displayValue);

    CompletionBlock calculationCompletionBlock() const;
    void setCalculationCompletionBlock(CompletionBlock block);

    // The kept size; none until a complete, error-free measure.
    std::optional<quint64> cachedSize() const;
    // Replaces the measuring routine, so that a test can make a part of a
    // folder fail to read (a test running as root cannot by permissions).
    void setSizeMeasurer(SizeMeasurer measurer);
    // Starts the display's measuring job on a thread of the caller's, which
    // answers that thread's id; unset, the job runs on a detached thread.
    // A caller that goes before the process ends (a panel) joins its jobs
    // this way rather than leave one finishing while it is destroyed.
    using JobStarter = std::function<std::thread::id(std::function<void()> job)>;
    void setJobStarter(JobStarter starter);

    // The size as the user reads it ("1.5 MB"), and the texts of the display.
    static QString formattedSize(quint64 bytes);
    static QString calculatingText();
    static QString errorText();
    static QString cancelledText();

    QString className() const override { return archivedClassName(); }
    QString description() const override;
    platform::ObjectPtr copy() const override;

private:
    // The size of an item that is no folder, from the stat its file data
    // read already; none for a folder, an item that cannot be examined, or
    // when a measurer of its own is set.
    std::optional<quint64> statSize(ComVantorel_FerloFileData& fileData, quint64 limit) const;
    std::optional<quint64> measure(const ComVantorel_FerloFileData& fileData, quint64 limit,
                                   platform::Error* error) const;
    quint64 sizeOrRaise(quint64 limit) const;
    // compare() with the argument's amount in bytes (none: no limit).
    int compareWithAmount(std::optional<long double> amount) const;
    void addTriggerPath(const ComVantorel_FerloFileData& fileData) const;
    QString displayValueOfFullSize();
    void startDisplayJob();

    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
    // Guards everything below; held only briefly, never while measuring.
    mutable std::mutex mutex_;
    CompletionBlock calculationCompletionBlock_;
    std::optional<QString> cachedDisplayValue_;
    mutable std::optional<quint64> cachedSize_;
    SizeMeasurer measurer_;
    JobStarter jobStarter_;
    bool displayJobRunning_ = false;
};
