/*
 * Turns what happens at one monitored path into calls of the scheduler's callbacks. schedule()
 * chooses the source by the path: a saved search is followed by a query stream, any other path by
 * a file event stream. The stream is made on the first schedule() and only stopped by
 * unschedule(), so a later schedule() starts the same one again. Saved-search batches are passed
 * on as they come, while file events are first converted to dictionaries.
 */
#include "helper/SchedulerPathEntry.h"

#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "pemmet/Logging.h"
#include "pemmet/MDQueryStream.h"
#include "platform/core/Clock.h"
#include "platform/files/FileEventStream.h"
#include "platform/files/LockFile.h"

#include <QObject>

namespace {

// The worker's own bookkeeping never comes back to the scheduler as work:
// its lock files and the folder counters it keeps in an attribute.
void ignoreOwnBookkeeping(platform::FileEventStream& stream)
{
    // Without this a run's own lock files would raise events that start the next run. The leading
    // dot keeps names that merely end in the same letters from matching.
    stream.setIgnoredNameSuffixes({QLatin1Char('.') + QLatin1String(platform::LockFile::extension)});
    stream.setIgnoredAttributes({ComVantorel_FerloFileData::directoryCounterAttribute()});
}

platform::Array eventDictionaries(const QList<platform::FileEventStream::Event>& events)
{
    // Read once, so the whole batch shares one date: when it was handled, not when the files
    // changed. The scheduler compares it with the worker's last check-in to tell which changes are
    // still pending.
    const platform::Date now = platform::Clock::currentDate();
    platform::Array dictionaries;
    for (const platform::FileEventStream::Event& event : events) {
        dictionaries.append(platform::Dictionary{{QStringLiteral("path"), event.path},
                                                 {QStringLiteral("date"), now},
                                                 {QStringLiteral("shouldDoFullScan"), event.fullScan}});
    }
    return dictionaries;
}

} // namespace

FerloSchedulerPathEntry::FerloSchedulerPathEntry(QString path, QString mountPoint, Callbacks callbacks)
    : path_(std::move(path)), mountPoint_(std::move(mountPoint)), callbacks_(std::move(callbacks))
{
}

FerloSchedulerPathEntry::~FerloSchedulerPathEntry()
{
    unschedule();
}

bool FerloSchedulerPathEntry::needsPolling() const
{
    return mdQueryStream_ || (fileEventStream_ && fileEventStream_->needsPolling());
}

void FerloSchedulerPathEntry::poll()
{
    // A stopped query stream still exists and still counts in needsPolling(), so whether it runs
    // is checked here.
    if (mdQueryStream_ && mdQueryStream_->isRunning())
        mdQueryStream_->refresh();
}

void FerloSchedulerPathEntry::schedule()
{
    if (isRunning_)
        return;
    if (ComVantorel_FerloFolder::isSavedSearchPath(path_)) {
        if (!mdQueryStream_) {
            platform::Error error;
            // The handler gets copies of the callback and the path, so it does not depend on this
            // entry.
            auto events = callbacks_.savedSearchEvents;
            const QString path = path_;
            mdQueryStream_ = ComVantorel_PemmetMDQueryStream::initWithSavedSearchAtPath(
                path_,
                [events, path](ComVantorel_PemmetMDQueryStream&, const platform::Array& batch) {
                    if (events)
                        events(path, batch);
                },
                &error);
            if (!mdQueryStream_)
                PemmetLog(QStringLiteral("Could not read the saved search %1: %2").arg(path_, error.description));
        }
        // If the saved search could not be read, this stays false and the next schedule() tries to
        // read it again.
        isRunning_ = mdQueryStream_ && mdQueryStream_->start();
        return;
    }
    // The signals are connected only when the stream is made; connecting on each restart would
    // deliver every event several times.
    if (!fileEventStream_) {
        // The root's departures arrive queued: the scheduler may destroy this
        // entry, and the stream with it, while handling them.
        fileEventStream_ = std::make_unique<platform::FileEventStream>(path_);
        ignoreOwnBookkeeping(*fileEventStream_);
        platform::FileEventStream* stream = fileEventStream_.get();
        QObject::connect(stream, &platform::FileEventStream::eventsReceived, stream,
                         [this](const QList<platform::FileEventStream::Event>& events) {
                             if (callbacks_.fileEvents)
                                 callbacks_.fileEvents(path_, eventDictionaries(events));
                         });
        // The stream is also the receiver, so destroying it drops queued calls that would
        // otherwise use a dead entry.
        QObject::connect(stream, &platform::FileEventStream::rootMoved, stream,
                         [this](const QString& from, const QString& to) {
                             if (callbacks_.moved)
                                 callbacks_.moved(from, to);
                         }, Qt::QueuedConnection);
        QObject::connect(stream, &platform::FileEventStream::rootDeleted, stream, [this] {
            if (callbacks_.deleted)
                callbacks_.deleted(path_);
        }, Qt::QueuedConnection);
        QObject::connect(stream, &platform::FileEventStream::rootUnmounted, stream, [this] {
            if (callbacks_.unmounted)
                callbacks_.unmounted(path_);
        }, Qt::QueuedConnection);
        QObject::connect(stream, &platform::FileEventStream::pollingStarted, stream, [this](const QString& reason) {
            if (callbacks_.pollingStarted)
                callbacks_.pollingStarted(reason);
        });
    }
    // A failed start leaves the entry not running, so schedule() can be called again.
    isRunning_ = fileEventStream_->start();
}

void FerloSchedulerPathEntry::unschedule()
{
    if (mdQueryStream_)
        mdQueryStream_->stop();
    if (fileEventStream_)
        fileEventStream_->stop();
    isRunning_ = false;
}

// Gives, for example, "Path: /a/in, isRunning: 1, Directory depth: 2, Folders: (A, B)".
QString FerloSchedulerPathEntry::description() const
{
    QStringList names;
    for (const auto& folder : folders_)
        names.append(folder->displayName());
    return QStringLiteral("Path: %1, isRunning: %2, Directory depth: %3, Folders: (%4)")
        .arg(path_)
        .arg(int(isRunning_))
        .arg(directoryDepth_)
        .arg(names.join(QStringLiteral(", ")));
}
