#include "model/rules/SharedRulesWatcher.h"

#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"

#include "pemmet/Logging.h"

#include "platform/files/FileEventStream.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

ComVantorel_FerloSharedRulesWatcher::ComVantorel_FerloSharedRulesWatcher(QObject* parent)
    : QObject(parent), isKnownDigest_(&ComVantorel_FerloRuleSet::isKnownSharedFileDigest), settleTimer_(new QTimer(this))
{
    settleTimer_->setSingleShot(true);
    connect(settleTimer_, &QTimer::timeout, this, &ComVantorel_FerloSharedRulesWatcher::checkPending);
    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &ComVantorel_FerloSharedRulesWatcher::pollChanges);
}

ComVantorel_FerloSharedRulesWatcher::~ComVantorel_FerloSharedRulesWatcher() = default;

bool ComVantorel_FerloSharedRulesWatcher::watchPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!streams_.contains(folder)) {
        auto* stream = new platform::FileEventStream(folder, this);
        // Every change starts the settle, not only a writer's close: a file
        // emptied by truncate(2) through its path is never opened or closed.
        // Only the folder's own files count: what is written further down
        // (a synced photo library) must not wake us at each block.
        stream->setReportsRootModifications(true);
        if (!stream->start()) {
            PemmetLog(QStringLiteral("Could not watch the folder of the shared rules file %1.").arg(path));
            delete stream;
            return false;
        }
        connect(stream, &platform::FileEventStream::eventsReceived, this,
                [this, folder](const QList<platform::FileEventStream::Event>& events) {
                    QList<QString> paths;
                    bool wholeFolder = false;
                    for (const auto& event : events) {
                        paths.append(event.path);
                        wholeFolder = wholeFolder || (event.fullScan && event.path == folder);
                    }
                    folderEvents(folder, paths, wholeFolder);
                });
        connect(stream, &platform::FileEventStream::pollingStarted, this,
                &ComVantorel_FerloSharedRulesWatcher::updatePolling);
        streams_.insert(folder, stream);
    }
    watched_.insert(path, folder);
    lastSeen_.insert(path, stateOf(path));
    updatePolling();
    return true;
}

bool ComVantorel_FerloSharedRulesWatcher::isPolling() const
{
    return std::any_of(streams_.cbegin(), streams_.cend(),
                       [](const platform::FileEventStream* stream) { return stream->needsPolling(); });
}

void ComVantorel_FerloSharedRulesWatcher::updatePolling()
{
    if (!isPolling())
        pollTimer_->stop();
    else if (!pollTimer_->isActive())
        pollTimer_->start(settleIntervalMs_);
}

void ComVantorel_FerloSharedRulesWatcher::pollChanges()
{
    for (auto it = watched_.cbegin(); it != watched_.cend(); ++it)
        if (!pending_.contains(it.key()) && stateOf(it.key()) != lastSeen_.value(it.key()))
            noteChange(it.key());
}

void ComVantorel_FerloSharedRulesWatcher::unwatchPath(const QString& path)
{
    const QString folder = watched_.take(path);
    pending_.remove(path);
    lastSeen_.remove(path);
    if (folder.isEmpty() || watched_.key(folder, QString()) != QString())
        return;
    delete streams_.take(folder);
    updatePolling();
}

void ComVantorel_FerloSharedRulesWatcher::readQueuedEvents()
{
    for (platform::FileEventStream* stream : std::as_const(streams_))
        stream->readEvents();
}

void ComVantorel_FerloSharedRulesWatcher::folderEvents(const QString& folder, const QList<QString>& paths,
                                                       bool wholeFolder)
{
    for (auto it = watched_.cbegin(); it != watched_.cend(); ++it)
        if (it.value() == folder && (wholeFolder || paths.contains(it.key())))
            noteChange(it.key());
}

void ComVantorel_FerloSharedRulesWatcher::noteChange(const QString& path)
{
    pending_.insert(path, stateOf(path));
    // Every change starts the wait again: a file still growing is not looked at.
    settleTimer_->start(settleIntervalMs_);
}

void ComVantorel_FerloSharedRulesWatcher::checkPending()
{
    QStringList settled;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        const FileState now = stateOf(it.key());
        if (now == it.value())
            settled.append(it.key());
        else
            it.value() = now;
    }
    for (const QString& path : settled)
        lastSeen_.insert(path, pending_.take(path));
    if (!pending_.isEmpty())
        settleTimer_->start(settleIntervalMs_);
    for (const QString& path : settled)
        if (watched_.contains(path) && isForeignChange(path))
            emit sharedFileChanged(path);
}

bool ComVantorel_FerloSharedRulesWatcher::isForeignChange(const QString& path) const
{
    // Nothing there (renamed aside, trashed) is no news: the next file put at the path is.
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        return false;
    bool legacy = false;
    platform::Error error;
    if (!ComVantorel_FerloRulesFile::readAtPath(path, &legacy, &error)
        && error.domain == ComVantorel_FerloRulesFile::errorDomain
        && error.code == ComVantorel_FerloRulesFile::integrityError) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Rules file %1 is currently busy. Delaying sync.").arg(path));
        return false;
    }
    const QByteArray digest = ComVantorel_FerloRulesFile::contentDigestAt(path);
    return !(isKnownDigest_ && isKnownDigest_(path, digest));
}

ComVantorel_FerloSharedRulesWatcher::FileState ComVantorel_FerloSharedRulesWatcher::stateOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return FileState::of(info);
}
