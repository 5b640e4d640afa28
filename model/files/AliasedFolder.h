#pragma once

#include "model/files/Folder.h"

#include "pemmet/FileAlias.h"

#include <memory>
#include <optional>

// What concrete and smart folders share: a place the user chose, held as a
// path together with a file alias, so that a place renamed or moved within
// its folder is followed to where it went.
//
// Following (at every path(), isValid(), isSchedulable(), encoding and
// decoding): when the alias now leads elsewhere and the subclass accepts the
// new place, the folder takes the new path, posting the path-change
// notifications around it, and a registered folder is registered again under
// the new path. A place that went into a Trash is not followed: the folder
// keeps its path (and becomes invalid once nothing is there), and it stays
// registered under its identifier and old path, so that the helper and the
// worker still find it by identifier. When the alias is not followed but the
// old path still holds a suitable place, the alias is made anew from it.
//
// Archive keys after the base keys: "alias" (the file alias) and "path" (the
// path, "~/..." below the home folder).
//
// Concrete and smart folders compare by path. A path changes as the folder
// is followed, so the hash cannot come from it: every folder of one kind
// hashes alike, which keeps hashed collections of folders (few, and small)
// correct across renames.
class ComVantorel_FerloAliasedFolder : public ComVantorel_FerloFolder {
public:
    ComVantorel_FerloAliasedFolder();
    ~ComVantorel_FerloAliasedFolder() override;

    QString path() const override;
    bool isDirty() const override;
    void setDirty(bool dirty) override;

    std::shared_ptr<ComVantorel_PemmetFileAlias> alias() const;

    // One look at the place for an action about to put items into it: the
    // folder's path with the attributes read there (link not followed) when
    // the look finds the alias's item standing there as a folder, so that
    // following would change nothing, the place is reachable and path()
    // would answer that path. None otherwise (moved, gone, not a folder, no
    // alias): the caller then asks path() and the rest as usual.
    std::optional<ComVantorel_PemmetFileAlias::InPlace> lookInPlace() const;

    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
    // Reuses the folder already registered for the decoded path (in source
    // mode, or always for kinds that always register), giving it the decoded
    // paused and polling flags, else registers this one.
    platform::ObjectPtr awakeAfterDecoding() override;

protected:
    // Sets the place up from a path (resolved) or an alias (its current path)
    // and generates the identifier; false with *error when no identifier can
    // be made.
    bool setUpWithPath(const QString& path, platform::Error* error);
    bool setUpWithAlias(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error);
    // Registers a newly made folder when its kind asks for it.
    void registerIfWanted();

    // Follows the alias (see the class comment).
    void syncPath() const;
    // The stored path, without following.
    const QString& storedPath() const { return path_; }
    bool aliasIsInaccessible() const;

    // Whether the alias's new place is one to follow, and whether a stored
    // path still holds a suitable place.
    virtual bool shouldFollow(const QString& currentPath, bool aliasInaccessible) const = 0;
    virtual bool holdsSuitablePlace(const QString& path) const = 0;
    // Whether folders of this kind register themselves outside source mode.
    virtual bool alwaysRegisters() const = 0;
    // Whether `other` is of the kind this folder compares equal with.
    virtual bool isSameKind(const ComVantorel_FerloFolder& other) const = 0;

private:
    bool liesInTrash(const QString& path) const;

    mutable std::shared_ptr<ComVantorel_PemmetFileAlias> alias_;
    mutable QString path_;
    // Set while following, so that an observer of the notifications that
    // asks for the path does not follow a second time.
    mutable bool syncing_ = false;
};
