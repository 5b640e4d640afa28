#pragma once

#include "model/files/FileItem.h"

#include "platform/core/Error.h"
#include "platform/core/Object.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ComVantorel_FerloFileDataView;
class ComVantorel_PemmetFileAlias;
class ComVantorel_FerloSafariDownloadFolder;
class ComVantorel_FerloTrashFolder;
class ComVantorel_FerloFirefoxDownloadFolder;
class ComVantorel_FerloMailDownloadFolder;
class ComVantorel_FerloTransmissionDownloadFolder;
class ComVantorel_FerlouTorrentDownloadFolder;
class ComVantorel_FerloOperaDownloadFolder;
class ComVantorel_FerloChromeDownloadFolder;
class ComVantorel_FerloSavedSearchesFolder;
class ComVantorel_FerloParentFolder;
class ComVantorel_FerloCurrentFolder;
class ComVantorel_FerloOriginalFolder;
class ComVantorel_FerloMonitoredFolder;

// A folder the system watches (with its own rules) or that an action uses as
// a destination. The family:
//   ComVantorel_FerloConcreteFolder  a directory at a real path
//   ComVantorel_FerloSmartFolder     a saved search (a ".savedSearch" file)
//   special folders, found by the system itself: the Trash, the download
//     folders of browsers and download clients, the saved searches folder
//   abstract folders, resolved per file: parent, current, original, monitored
//   ComVantorel_FerloUnavailableFolder  an archived special folder that this
//     machine lacks, kept so that nothing the user stored is lost
//
// A folder is named everywhere (preferences, rules files, databases, the
// worker's command line, D-Bus messages) by its identifier: "<device>-<inode>"
// of its directory when it was made (with "-0", "-1", ... when another folder
// already holds that identifier), or the constant of a special folder
// ("trash", "firefox", ...). Decoding restores the stored identifier, so a
// folder keeps it when moved.
//
// Process-wide state: two registries (identifier -> folder, standardized path
// -> folder), source mode, and one slot per special folder. None of it is
// locked: each program uses the folder family from one thread.
//
// Paths are absolute; a folder without a place of its own answers "".
// Folders are shared, never copied: copy() answers the folder itself.
class ComVantorel_FerloFolder : public platform::Object, public ComVantorel_FerloFileItem {
public:
    using Ptr = std::shared_ptr<ComVantorel_FerloFolder>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFolder"); }
    // The classes to allow when decoding archives that hold folders (the
    // family derives from it, and the file alias they carry).
    static QStringList archiveClasses();
    // Registers the family with platform::ClassRegistry, with the older
    // archive names "FerloFolder", "FerloConcreteFolder",
    // "FerloSafariDownloadFolder", "FerloTrashFolder" and
    // "FerloFirefoxDownloadFolder"; calling it again does nothing.
    static void registerClasses();

    // Posted on platform::NotificationCenter::defaultCenter() with the folder
    // as object, just before and just after a concrete or smart folder takes
    // a new path because its directory was renamed or moved.
    static inline const QString pathWillChangeNotification = QStringLiteral("FerloFolderPathWillChangeNotification");
    static inline const QString pathDidChangeNotification = QStringLiteral("FerloFolderPathDidChangeNotification");

    // The extension of saved-search files.
    static inline const QString savedSearchExtension = QStringLiteral("savedSearch");

    // Icons of folders that cannot be shown as themselves.
    static QString invalidFolderIcon();     // the place is gone
    static QString inaccessibleFolderIcon(); // the place is on a volume that is not mounted

    // ---- Source mode and the registries ------------------------------------

    // While on, concrete folders register themselves as they are made or
    // decoded, and folderWithPath reuses registered folders. Not nested: a
    // caller switches it on, works, and switches it off.
    static void setSourceMode(bool on);
    static bool sourceMode();

    // A new identifier for the real folder at `path` (see the class comment);
    // empty, with *error and a logged line, when the folder's attributes
    // cannot be read. A folder is never given an empty identifier: it could
    // not be told from another such folder, nor found by the worker.
    static QString generateIdentifierForPath(const QString& path, platform::Error* error = nullptr);
    static QString generateIdentifierForFolder(const ComVantorel_FerloFolder& folder,
                                               platform::Error* error = nullptr);

    // "~" and "~/..." made absolute against the home folder; others unchanged.
    static QString expandTildeInPath(const QString& path);
    // The last component of `path` has the extension "savedSearch".
    static bool isSavedSearchPath(const QString& path);

    // Identifier registry[folder's identifier] = folder, replacing any entry.
    // A folder without an identifier is not registered.
    static void registerIdentifierForFolder(const Ptr& folder);
    // Path registry[standardized path] = folder, replacing any entry; a folder
    // without a path registers nothing (a debug line says so).
    static void registerFolder(const Ptr& folder);
    // Removes the folder's entries: under its identifier, and under the
    // standardized `path` (only the identifier with an empty path). Entries
    // that hold another folder are left alone.
    static void unregisterFolder(const Ptr& folder, const QString& path);
    static void unregisterFolder(const Ptr& folder); // with its current path
    static void clearRegistry();
    static Ptr registeredFolderForPath(const QString& path);
    static Ptr folderWithIdentifier(const QString& identifier);

    // ---- Factories ------------------------------------------------------------

    // The folder for `path`. In source mode a folder registered for the path
    // is reused (a saved search of any class, else only a concrete folder);
    // otherwise a new smart folder (extension "savedSearch") or concrete
    // folder is made. None, with *error, when no identifier can be made for
    // the path (nothing there, or it cannot be read).
    static Ptr folderWithPath(const QString& path, platform::Error* error = nullptr);
    // As folderWithPath for the alias's current path, but a new concrete
    // folder is made from the alias itself.
    static Ptr folderWithAlias(const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias,
                               platform::Error* error = nullptr);
    // folderWithPath in source mode: the pane adds a watched folder with it.
    static Ptr sourceFolderWithPath(const QString& path, platform::Error* error = nullptr);
    // The folder of the Trash directory (its items folder) of the volume
    // that holds `path`, made when missing.
    static Ptr trashFolderForFilesystemContainingPath(const QString& path, platform::Error* error = nullptr);

    // The special folders: one object per process, made on first use and
    // registered under its identifier. The first group always answers one.
    static std::shared_ptr<ComVantorel_FerloSafariDownloadFolder> safariDownloadFolder();
    static std::shared_ptr<ComVantorel_FerloTrashFolder> trashFolder();
    static std::shared_ptr<ComVantorel_FerloMailDownloadFolder> mailDownloadFolder();
    static std::shared_ptr<ComVantorel_FerloSavedSearchesFolder> savedSearchesFolder();
    static std::shared_ptr<ComVantorel_FerloParentFolder> parentFolder();
    static std::shared_ptr<ComVantorel_FerloCurrentFolder> currentFolder();
    static std::shared_ptr<ComVantorel_FerloOriginalFolder> originalFolder();
    static std::shared_ptr<ComVantorel_FerloMonitoredFolder> monitoredFolder();
    // These answer none when the client or its download folder is missing.
    // That is decided on the first call and holds for the process.
    static std::shared_ptr<ComVantorel_FerloFirefoxDownloadFolder> firefoxDownloadFolder();
    static std::shared_ptr<ComVantorel_FerloTransmissionDownloadFolder> transmissionDownloadFolder();
    static std::shared_ptr<ComVantorel_FerlouTorrentDownloadFolder> uTorrentDownloadFolder();
    static std::shared_ptr<ComVantorel_FerloOperaDownloadFolder> operaDownloadFolder();
    static std::shared_ptr<ComVantorel_FerloChromeDownloadFolder> chromeDownloadFolder();

    // For tests: forgets the registries, source mode, every special folder
    // and every availability decision, as a new process starts.
    static void resetProcessState();

    // ---- One folder --------------------------------------------------------------

    // A plain folder: what decoding makes of a bare "ComVantorel_FerloFolder"
    // archive. It has an identifier and flags but no place.
    ComVantorel_FerloFolder();
    ~ComVantorel_FerloFolder() override;

    virtual QString identifier() const;
    QString path() const override;
    QString displayName() const override;     // the last component of the path
    QString displayPath() const override;     // "~/..." for places below the home folder
    virtual QString displayContext() const;   // the display name of the parent folder
    // The cached icon of the place when accessible, else the inaccessible or
    // invalid folder icon.
    QString icon() const override;
    void setIcon(const QString& icon);

    virtual bool hasMultiplePaths() const { return false; }
    // Every directory the folder stands for: its path (none when it has no path).
    virtual QStringList allPaths() const;
    virtual bool isAbstractFolder() const { return false; }
    virtual bool isBrowserDownloadFolder() const { return false; }
    // The place exists and is a directory.
    virtual bool isValid() const;
    virtual bool isSchedulable() const { return isValid(); }
    virtual bool isAccessible() const { return isValid(); }

    bool isPaused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    bool needsPolling() const { return needsPolling_; }
    void setNeedsPolling(bool needsPolling) { needsPolling_ = needsPolling; }
    // Whether the folder changed since it was last written out (its alias was
    // updated); lowered by writing the watched-folder list.
    virtual bool isDirty() const { return false; }
    virtual void setDirty(bool) {}

    // The identifier registry holds this very object.
    bool isRegistered() const;
    bool isSmartFolder() const;

    // The real folder this folder stands for when handling `file`: the
    // folder itself, except for the Trash and the abstract folders.
    virtual Ptr concreteFolderForFile(const ComVantorel_FerloFileDataView& file);

    // The items directly in the folder (full paths, hidden items skipped, in
    // name order); none when the folder cannot be read.
    virtual std::optional<QStringList> contents() const;

    // The display name, which the rule search also matches.
    QString description() const override { return displayName(); }
    QString ferloSearchText() const { return displayName(); }
    // <ClassName> "display name"
    QString debugDescription() const;

    QString className() const override { return archivedClassName(); }
    // Identity; concrete and smart folders compare by path.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    platform::ObjectPtr copy() const override;
    // Keys "identifier", "isPaused" and "needsPolling"; a host-independent
    // archive (platform::KeyedArchiver::isHostIndependent) leaves out an
    // identifier made of a device and an inode.
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

    Ptr sharedFolder() { return std::static_pointer_cast<ComVantorel_FerloFolder>(shared_from_this()); }
    std::shared_ptr<const ComVantorel_FerloFolder> sharedFolder() const
    {
        return std::static_pointer_cast<const ComVantorel_FerloFolder>(shared_from_this());
    }

protected:
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // The identifier field itself (special folders answer a constant instead).
    const QString& storedIdentifier() const { return identifier_; }
    // The icon of the folder's place as a file manager would show it.
    virtual QString placeIcon() const;
    // Whether something is at `path` (a link counts as what it points to),
    // and whether it is a directory.
    static bool directoryExists(const QString& path);
    static bool itemExists(const QString& path);

private:
    QString identifier_;
    mutable QString icon_;
    bool paused_ = false;
    bool needsPolling_ = false;
};
