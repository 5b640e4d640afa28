#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>

#include <optional>

namespace platform {

// A program's bundle: a folder "<Name>.prefPane" or "<Name>.app" that holds
//   Contents/Info.plist    the information dictionary (a property list)
//   Contents/Resources/    images, layouts, strings, the help book, sample files
//   Contents/bin/          auxiliary executables (a nested bundle such as
//                          "FerloHelper.app" lives here too)
//   Contents/lib/          the libraries of the bundle (the pane's library)
//
// A bundle is read once, when made: the information dictionary is kept and
// never re-read; lookups of resources and executables look at the disk each
// time. Lookups take one file name: a name that is not a single path
// component ("../x", "a/b") finds nothing. Objects are cheap to copy and
// immutable, so they may be shared by threads.
class Bundle {
public:
    // Folder name extensions that make a bundle.
    static constexpr const char* paneExtension = "prefPane";
    static constexpr const char* applicationExtension = "app";
    // The information dictionary's own keys.
    static constexpr const char* identifierKey = "CFBundleIdentifier";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* versionKey = "CFBundleVersion";
    static constexpr const char* helpBookNameKey = "CFBundleHelpBookName";
    // An information dictionary larger than this is refused.
    static constexpr qint64 maxInfoSize = 1024 * 1024;

    // The bundle whose top folder is `path` ("/opt/ferlo/Ferlo.prefPane").
    // Fails when there is no "Contents" folder, or "Contents/Info.plist" is
    // missing, too large, not a property list or not a dictionary.
    static std::optional<Bundle> bundleWithPath(const QString& path, Error* error = nullptr);

    // The innermost bundle that holds the file `path`: the nearest folder
    // above it named "Contents" whose parent is a "*.prefPane" or "*.app"
    // folder. Links are resolved first, so an executable reached through a
    // link belongs to the bundle of its target. None when there is none or it
    // cannot be read.
    static std::optional<Bundle> bundleContainingPath(const QString& path, Error* error = nullptr);

    // The bundle of the running program (from /proc/self/exe).
    static std::optional<Bundle> mainBundle(Error* error = nullptr);

    // The bundle of the program or shared library whose code or data holds
    // `address` (a function or object of it): a library such as the pane's,
    // loaded by another program, finds its own bundle this way.
    static std::optional<Bundle> bundleForAddress(const void* address, Error* error = nullptr);

    QString bundlePath() const { return bundlePath_; }
    QString contentsPath() const;
    QString resourcePath() const;    // Contents/Resources
    QString executablesPath() const; // Contents/bin
    QString librariesPath() const;   // Contents/lib

    // A copy of the information dictionary.
    Dictionary infoDictionary() const { return info_.deepCopy(); }
    // The information value for `key`, null when absent.
    Value objectForInfoDictionaryKey(const QString& key) const;
    // The "CFBundleIdentifier" string, empty when absent or not a string.
    QString bundleIdentifier() const;

    // The resource "<name>.<type>" (or `name` alone when `type` is empty; a
    // type may be given with or without its leading dot) in Resources, or ""
    // when it does not exist.
    QString pathForResource(const QString& name, const QString& type = QString()) const;
    // The image resource `name`: `name` itself when it exists, else `name`
    // with the first image extension that exists (png, svg, icns, jpg, jpeg,
    // gif, tiff, ico, xpm, in this order); "" when none does.
    QString pathForImageResource(const QString& name) const;
    // The auxiliary executable (or nested bundle) `name` in bin, or "" when
    // nothing of that name is there.
    QString pathForAuxiliaryExecutable(const QString& name) const;

    bool operator==(const Bundle& other) const { return bundlePath_ == other.bundlePath_; }

private:
    Bundle(QString bundlePath, Dictionary info) : bundlePath_(std::move(bundlePath)), info_(std::move(info)) {}

    // `folder`/`name` when `name` is one component and something is there.
    static QString existingItem(const QString& folder, const QString& name);

    QString bundlePath_;
    Dictionary info_;
};

} // namespace platform
