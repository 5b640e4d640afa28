#include "model/files/DescendantWalk.h"

#include "model/files/WalkFaultHook.h"
#include "pemmet/Logging.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"
#include "platform/files/TreeCopier.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

using platform::NativePath;

namespace {

QString displayPath(const QByteArray& nativePath) { return NativePath::decode(nativePath); }

bool isAscii(std::string_view name)
{
    return std::all_of(name.cbegin(), name.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

// A name's bytes as a QByteArray that shares them (no copy).
QByteArray sharing(std::string_view name)
{
    return QByteArray::fromRawData(name.data(), qsizetype(name.size()));
}

// displayPath of `name` joined to the folder whose displayPath is `folder`
// (as NativePath::join joins them). A name that passed isLeftOut is valid
// UTF-8 and decodes on its own to what it is inside the whole path.
QString childDisplayPath(const QString& folder, std::string_view name, bool ascii)
{
    const bool slash = !folder.isEmpty() && !folder.endsWith(QLatin1Char('/'));
    if (!ascii)
        return folder + (slash ? QStringLiteral("/") : QString()) + displayPath(sharing(name));
    // One allocation, the name's bytes widened in place.
    QString path(folder.size() + (slash ? 1 : 0) + qsizetype(name.size()), Qt::Uninitialized);
    QChar* out = std::copy(folder.cbegin(), folder.cend(), path.data());
    if (slash)
        *out++ = QLatin1Char('/');
    for (const char c : name)
        *out++ = QLatin1Char(c);
    return path;
}

// A path whose bytes are not all valid UTF-8, written so that the log line is
// text and the exact bytes can be read back from it.
QString percentEncodedPath(const QByteArray& nativePath)
{
    return QString::fromLatin1(nativePath.toPercentEncoding("/ -_.~+,;=@()[]{}'!&$"));
}

platform::Error injectedFailure(int err, const QString& path)
{
    return platform::posixError(err, QStringLiteral("Could not open the folder %1").arg(path));
}

void logLoop(const QString& path)
{
    PemmetLog(QStringLiteral("%1 loops back to already traversed filesystem. Not descending.").arg(path));
}

// Deeper than any real tree: stops the climb above the root should ".." ever
// fail to end at "/".
constexpr int maxAncestors = 4096;

} // namespace

ComVantorel_FerloDescendantWalk::ComVantorel_FerloDescendantWalk(ComVantorel_FerloHiddenItems hidden,
                                                                 ErrorHandler handler)
    : hidden_(hidden), handler_(std::move(handler))
{
}

std::unique_ptr<ComVantorel_FerloDescendantWalk>
ComVantorel_FerloDescendantWalk::open(const QString& rootPath, ComVantorel_FerloHiddenItems hidden,
                                      ErrorHandler handler, platform::Error* error,
                                      const platform::FileIdentity* expectedRoot)
{
    std::unique_ptr<ComVantorel_FerloDescendantWalk> walk(
        new ComVantorel_FerloDescendantWalk(hidden, std::move(handler)));
    const QByteArray nativeRoot = NativePath::encode(rootPath);
    if (const int err = ComVantorel_FerloWalkFaultHook::injectedError(rootPath)) {
        platform::fail(error, injectedFailure(err, rootPath));
        return nullptr;
    }
    const int links = expectedRoot ? O_NOFOLLOW : 0;
    platform::FileDescriptor fd(::open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | links));
    if (!fd.isValid() || ::fstat(fd.get(), &walk->rootAttributes_) != 0) {
        const int err = errno;
        platform::fail(error, platform::posixError(err, QStringLiteral("Could not open the folder %1").arg(rootPath)));
        return nullptr;
    }
    if (expectedRoot && platform::FileIdentity::of(walk->rootAttributes_) != *expectedRoot) {
        platform::fail(error, platform::posixError(ESTALE, QStringLiteral("The folder %1 is not the one to walk: "
                                                                          "it was moved or replaced")
                                                               .arg(rootPath)));
        return nullptr;
    }
    std::optional<platform::DirectoryNameList> names = platform::DirectoryEntries::listPacked(fd.get(), rootPath, error);
    if (!names)
        return nullptr;
    const FolderIdentity identity = platform::FileIdentity::of(walk->rootAttributes_);
    walk->frames_.push_back(Frame{std::move(fd), nativeRoot, displayPath(nativeRoot), identity, std::move(*names), 0});
    return walk;
}

QString ComVantorel_FerloDescendantWalk::nextPath()
{
    if (pendingDescent_) {
        pendingDescent_ = false;
        enterPendingFolder();
    }
    while (!finished_ && !frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.next >= frame.names.size()) {
            frames_.pop_back();
            continue;
        }
        const std::string_view name = frame.names.view(frame.next++);
        if (std::optional<QString> path = consider(frame, name))
            return *path;
    }
    finish();
    return QString();
}

std::optional<QString> ComVantorel_FerloDescendantWalk::consider(Frame& frame, std::string_view name)
{
    // The item's whole native path is made only for the few that need it
    // (a folder entered, a name logged), not for every item; its name stays
    // in the folder's list, where it ends with a NUL.
    const bool ascii = isAscii(name);
    if (isLeftOut(frame, name, ascii))
        return std::nullopt;
    const QString path = childDisplayPath(frame.path, name, ascii);
    struct statx& full = lastStatx_.emplace();
    platform::Error error;
    if (!platform::DirectoryEntries::statxEntry(frame.fd.get(), name.data(), &full, path, &error)) {
        lastStatx_.reset();
        if (error.code != ENOENT)
            report(path, error);
        return std::nullopt;
    }
    lastName_ = name;
    lastNameAscii_ = ascii;
    lastLevel_ = int(frames_.size());
    const bool folder = S_ISDIR(full.stx_mode);
    lastIsVolumeRoot_ = folder && platform::FileIdentity::of(full).device != frame.identity.device;
    pendingDescent_ = folder;
    return path;
}

std::optional<struct stat> ComVantorel_FerloDescendantWalk::fileAttributes() const
{
    if (!lastStatx_)
        return std::nullopt;
    return platform::DirectoryEntries::statOf(*lastStatx_);
}

QString ComVantorel_FerloDescendantWalk::currentName() const
{
    if (lastLevel_ == 0)
        return QString();
    if (lastNameAscii_)
        return QString::fromLatin1(lastName_.data(), qsizetype(lastName_.size()));
    return displayPath(sharing(lastName_));
}

bool ComVantorel_FerloDescendantWalk::currentFolderStillAtItsPath() const
{
    if (frames_.empty() || lastLevel_ == 0)
        return true;
    const Frame& holder = frames_.back();
    const std::optional<FolderIdentity> atPath =
        platform::FileIdentity::ofNativePath(holder.nativePath, platform::FileIdentity::Links::follow);
    return atPath == holder.identity;
}

bool ComVantorel_FerloDescendantWalk::currentFolderFoundAtItsPath()
{
    if (frames_.empty() || lastLevel_ == 0)
        return true;
    Frame& holder = frames_.back();
    if (!holder.foundAtPath)
        holder.foundAtPath = currentFolderStillAtItsPath();
    return holder.foundAtPath;
}

std::optional<bool> ComVantorel_FerloDescendantWalk::currentItemNow(const QString& path, struct statx* attributes) const
{
    if (frames_.empty() || lastLevel_ == 0)
        return std::nullopt;
    // `path` is the folder's path and the name, joined as childDisplayPath joins them.
    const QString& folder = frames_.back().path;
    const bool slash = !folder.isEmpty() && !folder.endsWith(QLatin1Char('/'));
    const qsizetype start = folder.size() + (slash ? 1 : 0);
    if (path.size() <= start || !path.startsWith(folder) || (slash && path.at(folder.size()) != QLatin1Char('/')))
        return std::nullopt;
    const QStringView name = QStringView(path).sliced(start);
    const bool named = lastNameAscii_
        ? name == QLatin1StringView(lastName_.data(), qsizetype(lastName_.size()))
        : name == displayPath(sharing(lastName_));
    if (!named)
        return std::nullopt;
    *attributes = {};
    // As the walk read it: an automount point is not mounted by the look.
    return ::statx(frames_.back().fd.get(), lastName_.data(),
                   AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_INO | STATX_CTIME | STATX_SIZE | STATX_BTIME, attributes)
        == 0;
}

int ComVantorel_FerloDescendantWalk::rootDescriptor() const
{
    return frames_.empty() ? -1 : frames_.front().fd.get();
}

int ComVantorel_FerloDescendantWalk::currentFolderDescriptor() const
{
    return frames_.empty() || lastLevel_ == 0 ? -1 : frames_.back().fd.get();
}

bool ComVantorel_FerloDescendantWalk::isLeftOut(const Frame& frame, std::string_view bytes, bool ascii) const
{
    const QByteArray name = sharing(bytes);
    if (platform::LockFile::isLockFileName(name) || platform::TreeCopier::isPartialCopyName(name))
        return true;
    if (hidden_ == ComVantorel_FerloHiddenItems::leftOut && name.startsWith('.'))
        return true;
    if (!ascii && !NativePath::isRepresentable(name)) {
        PemmetLog(QStringLiteral("Leaving %1 alone: its name is not valid UTF-8 (shown percent-encoded).")
                      .arg(percentEncodedPath(NativePath::join(frame.nativePath, name))));
        return true;
    }
    return false;
}

void ComVantorel_FerloDescendantWalk::enterPendingFolder()
{
    if (frames_.empty() || !lastStatx_)
        return;
    // The attributes read through the mount point are those of the mounted
    // file system's root, so a bind mount shows the folder it repeats.
    const FolderIdentity identity = platform::FileIdentity::of(*lastStatx_);
    // The folder returned last lies in the innermost folder of the walk,
    // whose list holds its name until the folder is pushed.
    const Frame& parent = frames_.back();
    const QByteArray name(lastName_.data(), qsizetype(lastName_.size()));
    const QByteArray nativePath = NativePath::join(parent.nativePath, name);
    if (loopsBack(identity)) {
        logLoop(displayPath(nativePath));
        return;
    }
    platform::Error error;
    if (!pushFolder(parent.fd.get(), name, nativePath, identity, &error))
        report(displayPath(nativePath), error);
}

bool ComVantorel_FerloDescendantWalk::loopsBack(FolderIdentity identity)
{
    for (const Frame& frame : frames_) {
        if (frame.identity == identity)
            return true;
    }
    const std::vector<FolderIdentity>& above = rootAncestors();
    return std::find(above.begin(), above.end(), identity) != above.end();
}

const std::vector<ComVantorel_FerloDescendantWalk::FolderIdentity>& ComVantorel_FerloDescendantWalk::rootAncestors()
{
    if (rootAncestors_)
        return *rootAncestors_;
    rootAncestors_.emplace();
    if (frames_.empty())
        return *rootAncestors_;
    // ".." of a mount's root leads to the folder it is mounted on, so this
    // climbs the real path whatever links named the root.
    platform::FileDescriptor current(::fcntl(frames_.front().fd.get(), F_DUPFD_CLOEXEC, 0));
    FolderIdentity below = frames_.front().identity;
    for (int step = 0; current.isValid() && step < maxAncestors; ++step) {
        platform::FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (!parent.isValid() || ::fstat(parent.get(), &info) != 0)
            break;
        const FolderIdentity identity = platform::FileIdentity::of(info);
        if (identity == below)
            break;
        rootAncestors_->push_back(identity);
        below = identity;
        current = std::move(parent);
    }
    return *rootAncestors_;
}

bool ComVantorel_FerloDescendantWalk::pushFolder(int parentFd, const QByteArray& name, const QByteArray& nativePath,
                                                 FolderIdentity identity, platform::Error* error)
{
    const QString path = displayPath(nativePath);
    if (const int err = ComVantorel_FerloWalkFaultHook::injectedError(path))
        return platform::fail(error, injectedFailure(err, path));
    platform::FileDescriptor fd = platform::DirectoryEntries::openDirectory(parentFd, name, path, error);
    if (!fd.isValid())
        return false;
    // A folder put in place of the one looked at since then must pass the
    // loop test too.
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return platform::fail(error, platform::posixError(errno, QStringLiteral("Could not read the attributes of %1")
                                                                     .arg(path)));
    if (const FolderIdentity actual = platform::FileIdentity::of(opened); actual != identity) {
        if (loopsBack(actual)) {
            logLoop(path);
            return true;
        }
        identity = actual;
    }
    std::optional<platform::DirectoryNameList> names = platform::DirectoryEntries::listPacked(fd.get(), path, error);
    if (!names)
        return false;
    frames_.push_back(Frame{std::move(fd), nativePath, path, identity, std::move(*names), 0});
    return true;
}

bool ComVantorel_FerloDescendantWalk::report(const QString& path, const platform::Error& error)
{
    if (!handler_) {
        PemmetLog(QStringLiteral("DEBUG: Could not read %1: %2").arg(path, error.toString()));
        return true;
    }
    if (handler_(path, error))
        return true;
    finish();
    return false;
}

void ComVantorel_FerloDescendantWalk::finish()
{
    finished_ = true;
    frames_.clear();
    pendingDescent_ = false;
    lastStatx_.reset();
    lastName_ = {};
    lastLevel_ = 0;
    lastIsVolumeRoot_ = false;
}
