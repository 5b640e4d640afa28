#include "pemmet/MDQueryStream.h"

#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/metadata/MetadataReader.h"

#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

struct ComVantorel_PemmetMDQueryStream::Walk {
    platform::Date now;
    qsizetype visited = 0;
    bool truncated = false;
    QStringList results;
    QSet<QString> seen;
    QHash<QString, Stamp> stamps;
};

namespace {

// One open folder of the walk and the entries still to visit in it.
struct Frame {
    platform::FileDescriptor fd;
    QByteArray path;
    QList<QByteArray> names;
    qsizetype next = 0;
};

// The first visible entry names of an open folder in name order, one more
// than the walk may still visit (so that it can tell it stopped short), kept
// in bounded memory however large the folder. Empty, with a debug line, when
// the folder cannot be read.
QList<QByteArray> entryNames(int fd, const QByteArray& path, qsizetype visitable)
{
    const qsizetype limit = visitable + 1;
    QList<QByteArray> names;
    const auto keepFirst = [&] {
        std::nth_element(names.begin(), names.begin() + limit, names.end());
        names.resize(limit);
    };
    const auto collect = [&](const QByteArray& name) {
        if (name.startsWith('.'))
            return true; // hidden items are never visited
        names.append(name);
        if (names.size() >= 2 * limit + 2)
            keepFirst();
        return true;
    };
    platform::Error error;
    if (!platform::DirectoryEntries::forEach(fd, platform::NativePath::decode(path), collect, &error))
        PemmetLog(QStringLiteral("DEBUG: Saved search skips a folder: %1").arg(error.description));
    if (names.size() > limit)
        keepFirst();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::shared_ptr<ComVantorel_PemmetMDQueryStream>
ComVantorel_PemmetMDQueryStream::initWithSavedSearchAtPath(const QString& path, Delegate delegate,
                                                           platform::Error* error)
{
    std::optional<ComVantorel_PemmetSavedSearch> search = ComVantorel_PemmetSavedSearch::readFromPath(path, error);
    if (!search)
        return nullptr;
    return std::shared_ptr<ComVantorel_PemmetMDQueryStream>(
        new ComVantorel_PemmetMDQueryStream(path, std::move(*search), std::move(delegate)));
}

ComVantorel_PemmetMDQueryStream::ComVantorel_PemmetMDQueryStream(QString path, ComVantorel_PemmetSavedSearch search,
                                                                 Delegate delegate)
    : path_(std::move(path))
    , search_(std::move(search))
    , delegate_(std::move(delegate))
{
}

bool ComVantorel_PemmetMDQueryStream::start()
{
    if (!running_) {
        run();
        running_ = true;
    }
    return true;
}

void ComVantorel_PemmetMDQueryStream::stop()
{
    running_ = false;
}

void ComVantorel_PemmetMDQueryStream::refresh()
{
    const QHash<QString, Stamp> before = stamps_;
    run();
    if (!running_ || !delegate_)
        return;
    const QStringList changed = changesSince(before);
    if (changed.isEmpty())
        return;
    platform::Array paths;
    for (const QString& path : changed)
        paths.append(path);
    const platform::Array events{platform::Dictionary{{QStringLiteral("paths"), paths},
                                                      {QStringLiteral("date"), platform::Clock::currentDate()}}};
    delegate_(*this, events);
}

QStringList ComVantorel_PemmetMDQueryStream::resultURLEnumerator()
{
    if (!hasRun_)
        run();
    return results_;
}

void ComVantorel_PemmetMDQueryStream::run()
{
    Walk walk;
    walk.now = platform::Clock::currentDate();
    for (const QString& scope : search_.scopes()) {
        if (walk.truncated)
            break;
        walkScope(scope, &walk);
    }
    if (walk.truncated)
        PemmetLog(QStringLiteral("Saved search %1 stopped after %2 items").arg(path_).arg(walk.visited));
    results_ = std::move(walk.results);
    stamps_ = std::move(walk.stamps);
    truncated_ = walk.truncated;
    hasRun_ = true;
}

void ComVantorel_PemmetMDQueryStream::walkScope(const QString& scope, Walk* walk)
{
    const QByteArray scopePath = platform::NativePath::encode(scope);
    platform::FileDescriptor root(::open(scopePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isValid()) {
        PemmetLog(QStringLiteral("DEBUG: Saved search %1 cannot open its scope %2").arg(path_, scope));
        return;
    }
    std::vector<Frame> stack;
    QList<QByteArray> rootNames = entryNames(root.get(), scopePath, maxVisitedItems_ - walk->visited);
    stack.push_back({std::move(root), scopePath, std::move(rootNames)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.names.size()) {
            stack.pop_back();
            continue;
        }
        const QByteArray name = top.names[top.next++];
        const QByteArray childPath = platform::NativePath::join(top.path, name);
        if (!platform::NativePath::isRepresentable(childPath)) {
            PemmetLog(QStringLiteral("Saved search %1 leaves alone an item whose name is not UTF-8 in %2")
                          .arg(path_, platform::NativePath::decode(top.path)));
            continue;
        }
        if (walk->visited >= maxVisitedItems_) {
            walk->truncated = true;
            return;
        }
        ++walk->visited;
        const QString child = platform::NativePath::decode(childPath);
        struct stat info {};
        if (!platform::DirectoryEntries::statEntry(top.fd.get(), name, &info, child, nullptr))
            continue;
        consider(child, walk);
        if (!S_ISDIR(info.st_mode) || stack.size() >= std::size_t(maxDepth))
            continue;
        platform::FileDescriptor folder = platform::DirectoryEntries::openDirectory(top.fd.get(), name, child, nullptr);
        if (!folder.isValid())
            continue;
        QList<QByteArray> names = entryNames(folder.get(), childPath, maxVisitedItems_ - walk->visited);
        stack.push_back({std::move(folder), childPath, std::move(names)}); // `top` is not used after this
    }
}

void ComVantorel_PemmetMDQueryStream::consider(const QString& path, Walk* walk) const
{
    if (walk->seen.contains(path)) // a scope inside another scope
        return;
    platform::MetadataReader item(path);
    if (!search_.matches(item, walk->now))
        return;
    walk->seen.insert(path);
    walk->results.append(path);
    walk->stamps.insert(path, {item.value(QStringLiteral("kMDItemFSContentChangeDate")).toDate().toUnixTime(),
                               item.value(QStringLiteral("kMDItemFSSize")).toInteger(-1)});
}

QStringList ComVantorel_PemmetMDQueryStream::changesSince(const QHash<QString, Stamp>& before) const
{
    QStringList changed;
    for (const QString& path : results_) {
        const auto previous = before.constFind(path);
        if (previous == before.constEnd() || !(*previous == stamps_.value(path)))
            changed.append(path);
    }
    QStringList gone;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!stamps_.contains(it.key()))
            gone.append(it.key());
    }
    gone.sort();
    return changed + gone;
}
