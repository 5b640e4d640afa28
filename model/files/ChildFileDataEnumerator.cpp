#include "model/files/ChildFileDataEnumerator.h"

#include "model/files/DescendantWalk.h"
#include "model/files/WalkedItemJoin.h"
#include "pemmet/MDQueryStream.h"

#include <algorithm>

#include <unistd.h>

using Keys = ComVantorel_FerloFileData::ContextKeys;

std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
ComVantorel_FerloChildFileDataEnumerator::initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& root,
                                                           ErrorHandler handler, ComVantorel_FerloHiddenItems hidden,
                                                           const platform::FileIdentity* expectedRoot)
{
    if (!root)
        return nullptr;
    std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator> enumerator(new ComVantorel_FerloChildFileDataEnumerator);
    enumerator->rootFile_ = root;
    enumerator->rootFacts_ = root->walkedItemFacts();
    const QString path = root->path();
    platform::Error error;
    if (enumerator->rootFacts_.smartFolder) {
        std::shared_ptr<ComVantorel_PemmetMDQueryStream> stream =
            ComVantorel_PemmetMDQueryStream::initWithSavedSearchAtPath(path, {}, &error);
        if (stream) {
            enumerator->results_ = stream->resultURLEnumerator();
            return enumerator;
        }
    } else {
        enumerator->walk_ = ComVantorel_FerloDescendantWalk::open(path, hidden, handler, &error, expectedRoot);
        if (enumerator->walk_) {
            enumerator->join_ = std::make_unique<ComVantorel_FerloWalkedItemJoin>(root, enumerator->rootFacts_);
            return enumerator;
        }
    }
    if (handler)
        handler(path, error);
    return nullptr;
}

ComVantorel_FerloChildFileDataEnumerator::~ComVantorel_FerloChildFileDataEnumerator() = default;

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloChildFileDataEnumerator::nextObject()
{
    currentFile_.reset();
    std::shared_ptr<ComVantorel_FerloFileData> file;
    if (walk_) {
        const QString path = walk_->nextPath();
        if (path.isNull())
            return nullptr;
        file = join_->itemOf(*walk_, path);
    } else {
        file = nextResult();
        if (!file)
            return nullptr;
    }
    raiseMaxSubdirLevel(*file);
    currentFile_ = file;
    return file;
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloChildFileDataEnumerator::nextResult()
{
    if (nextResult_ < results_.size())
        return rootFile_->fileDataForWalkedDescendant(results_.at(nextResult_++), rootFacts_, nullptr, -1);
    results_.clear();
    return nullptr;
}

void ComVantorel_FerloChildFileDataEnumerator::raiseMaxSubdirLevel(const ComVantorel_FerloFileData& file)
{
    const quint64 level = file.subfolderLevel();
    if (maxLevelSeen_ && level <= *maxLevelSeen_)
        return;
    std::optional<platform::Dictionary> context = file.executionContext();
    if (!context)
        return;
    const qint64 reached = context->value(Keys::maxSubdirLevel).toInteger(0);
    if (reached < 0 || quint64(reached) < level)
        context->setValue(Keys::maxSubdirLevel, level);
    maxLevelSeen_ = reached < 0 ? level : std::max(level, quint64(reached));
}

void ComVantorel_FerloChildFileDataEnumerator::skipDescendants()
{
    if (walk_)
        walk_->skipDescendants();
}

int ComVantorel_FerloChildFileDataEnumerator::level() const
{
    if (walk_)
        return walk_->level();
    return currentFile_ ? 1 : 0;
}

std::optional<struct stat> ComVantorel_FerloChildFileDataEnumerator::fileAttributes() const
{
    return walk_ ? walk_->fileAttributes() : std::nullopt;
}

std::optional<struct stat> ComVantorel_FerloChildFileDataEnumerator::directoryAttributes() const
{
    if (walk_)
        return walk_->directoryAttributes();
    return std::nullopt;
}

bool ComVantorel_FerloChildFileDataEnumerator::isVolumeRoot() const
{
    return walk_ && walk_->isVolumeRoot();
}

const std::optional<struct statx>& ComVantorel_FerloChildFileDataEnumerator::fileStatx() const
{
    static const std::optional<struct statx> none;
    return walk_ ? walk_->fileStatx() : none;
}

bool ComVantorel_FerloChildFileDataEnumerator::currentFolderStillAtItsPath() const
{
    return !walk_ || walk_->currentFolderStillAtItsPath();
}

bool ComVantorel_FerloChildFileDataEnumerator::currentFolderFoundAtItsPath()
{
    return !walk_ || walk_->currentFolderFoundAtItsPath();
}

std::optional<bool> ComVantorel_FerloChildFileDataEnumerator::currentItemNow(const QString& path,
                                                                           struct statx* attributes) const
{
    return walk_ ? walk_->currentItemNow(path, attributes) : std::nullopt;
}

bool ComVantorel_FerloChildFileDataEnumerator::changeToRootFolder() const
{
    return walk_ && walk_->rootDescriptor() >= 0 && ::fchdir(walk_->rootDescriptor()) == 0;
}
