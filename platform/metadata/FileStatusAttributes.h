#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

namespace platform {

// The metadata attributes that the file system itself records for an item,
// from one statx of the item (a symbolic link is described itself, never
// its target):
// - kMDItemFSName, kMDItemDisplayName (the name; nothing hides extensions
//   here), kMDItemPath (absolute and clean, links not resolved);
// - kMDItemFSSize, kMDItemLogicalSize (bytes of content) and
//   kMDItemPhysicalSize (bytes allocated), for anything but a folder;
// - kMDItemFSCreationDate and the default kMDItemContentCreationDate (as
//   FileTimes::creationDate tells it), kMDItemFSContentChangeDate
//   and kMDItemContentModificationDate (modification time),
//   kMDItemAttributeChangeDate (status change time), kMDItemLastUsedDate
//   (access time);
// - kMDItemFSOwnerUserID, kMDItemFSOwnerGroupID;
// - kMDItemFSInvisible (the name begins with "."), kMDItemFSIsExtensionHidden
//   (always false).
class FileStatusAttributes {
public:
    static const QStringList& attributes();

    // False with *error when the item cannot be examined (it does not exist).
    static bool read(const QString& path, Dictionary* values, Error* error);
};

} // namespace platform
