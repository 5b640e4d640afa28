#pragma once

#include "model/files/HiddenItems.h"
#include "platform/core/Error.h"
#include "platform/files/DirectoryNameList.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// A deep walk of one folder: every item below it, a folder before its
// contents, the entries of each folder in the byte order of their names.
//
// What the walk leaves out, with everything below it:
// - our own lock files and copies still being built (they are never work
//   for the rules);
// - hidden items (names beginning with "."), when the caller leaves them out;
// - items whose names are not valid UTF-8: a path string cannot name them,
//   so they are left alone where they are (never renamed, never touched)
//   and each walk logs a warning that shows the name percent-encoded;
// - items that vanish while the walk runs.
// It enters no symbolic link (a link is an item of its own), but it does enter
// file systems mounted below the root (a USB disk, a bind mount), which are
// as much the user's files as the rest. A folder that is the root itself, one
// of the folders on the path down to the current item, or an ancestor of the
// root (same device and inode) is offered but not entered, so a bind mount of
// a folder above it cannot send the walk round in a loop; such a refusal is
// logged. Each folder is opened relative to the one holding it without
// following links, so a folder swapped for a link during the walk can never
// lead it elsewhere. Whoever acts on the items by path asks first whether
// that path still leads to the folder the walk opened
// (currentFolderStillAtItsPath); a walk can be bound to the root its caller
// expects (see open).
//
// A folder that cannot be opened or listed, or an item whose attributes
// cannot be read, goes to the error handler with its path; the handler's
// answer decides whether the walk goes on. Without a handler the walk logs
// the failure in debug mode and goes on.
class ComVantorel_FerloDescendantWalk {
public:
    using ErrorHandler = std::function<bool(const QString& path, const platform::Error& error)>;

    // The walk of the folder at `rootPath` (a symbolic link to a folder is
    // followed there: the caller named it). None, with *error, when the
    // folder cannot be opened or listed.
    //
    // Given `expectedRoot`, the walk is of that very folder or of none: the
    // root is opened without following a final link, and a folder of
    // another identity found at the path (the expected one was moved away
    // or replaced) fails with ESTALE.
    static std::unique_ptr<ComVantorel_FerloDescendantWalk> open(const QString& rootPath,
                                                                 ComVantorel_FerloHiddenItems hidden,
                                                                 ErrorHandler handler, platform::Error* error,
                                                                 const platform::FileIdentity* expectedRoot = nullptr);

    // The path of the next item; a null string at the end, and ever after.
    QString nextPath();
    // Leaves out the contents of the folder returned last.
    void skipDescendants() { pendingDescent_ = false; }

    // How deep the item returned last lies: 1 for the entries of the root.
    int level() const { return lastLevel_; }
    // The attributes (lstat) of the item returned last, and of the root.
    std::optional<struct stat> fileAttributes() const;
    // The same as statx read them, birth time included (no automount
    // triggered); none for the root.
    const std::optional<struct statx>& fileStatx() const { return lastStatx_; }
    // Whether the item returned last is the root of a file system other than
    // that of the folder holding it (the walk enters it all the same).
    bool isVolumeRoot() const { return lastIsVolumeRoot_; }
    const struct stat& directoryAttributes() const { return rootAttributes_; }
    // The name of the item returned last, as its path spells it; null when
    // there is no current item.
    QString currentName() const;

    // The walk reads folders through descriptors, but whoever acts on an
    // item it offers does so by path. Whether the path of the folder holding
    // the item returned last (links followed, as an action follows them)
    // still leads to the folder the walk opened: false once that folder was
    // moved, removed or replaced (by a link to another, say), when acting by
    // path would act elsewhere. One statx of that path.
    bool currentFolderStillAtItsPath() const;
    // The same asked once per folder: at the first item the walk offers from
    // a folder, and answered from that for the folder's later items. Enough
    // for a caller that only reads the items; one about to act on an item
    // asks currentFolderStillAtItsPath right before.
    bool currentFolderFoundAtItsPath();
    // When `path` names the item returned last (as nextPath() spelled it):
    // its attributes read now into *attributes, relative to the folder the
    // walk opened, as fresh as a read by path without walking the path (link
    // not followed, no automount triggered, as the walk reads; type, inode,
    // size, change and birth times asked); false when they cannot be read.
    // Nothing when `path` names another item or there is none.
    std::optional<bool> currentItemNow(const QString& path, struct statx* attributes) const;
    // The descriptor of the root folder (valid while the walk is not over),
    // and of the folder holding the item returned last (-1 when none; valid
    // until the next item).
    int rootDescriptor() const;
    int currentFolderDescriptor() const;

private:
    // A folder as the file system knows it, whatever path reached it.
    using FolderIdentity = platform::FileIdentity;
    struct Frame {
        platform::FileDescriptor fd;
        QByteArray nativePath;
        // nativePath decoded, once for all the folder's items.
        QString path;
        FolderIdentity identity;
        platform::DirectoryNameList names;
        qsizetype next = 0;
        // Set once the folder's path was found leading to it (see
        // currentFolderFoundAtItsPath).
        bool foundAtPath = false;
    };

    ComVantorel_FerloDescendantWalk(ComVantorel_FerloHiddenItems hidden, ErrorHandler handler);
    bool pushFolder(int parentFd, const QByteArray& name, const QByteArray& nativePath, FolderIdentity identity,
                    platform::Error* error);
    // Whether entering the folder `identity` would walk a folder again that
    // lies on the way down to it or above the root.
    bool loopsBack(FolderIdentity identity);
    // The folders above the root, up to "/", read once on the first descent.
    const std::vector<FolderIdentity>& rootAncestors();
    // Answers the item's path when `name` is an item to offer.
    std::optional<QString> consider(Frame& frame, std::string_view name);
    // `ascii`: whether the name's bytes are all ASCII.
    bool isLeftOut(const Frame& frame, std::string_view name, bool ascii) const;
    void enterPendingFolder();
    // Hands a failure to the handler; false (and the walk is over) when it stops the walk.
    bool report(const QString& path, const platform::Error& error);
    void finish();

    ComVantorel_FerloHiddenItems hidden_;
    ErrorHandler handler_;
    std::vector<Frame> frames_;
    std::optional<std::vector<FolderIdentity>> rootAncestors_;
    struct stat rootAttributes_ {};
    std::optional<struct statx> lastStatx_;
    // In the list of the innermost folder, which outlives the item.
    std::string_view lastName_;
    bool lastNameAscii_ = false;
    int lastLevel_ = 0;
    bool lastIsVolumeRoot_ = false;
    bool pendingDescent_ = false;
    bool finished_ = false;
};
