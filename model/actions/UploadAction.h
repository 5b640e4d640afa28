#pragma once

#include "model/actions/Action.h"

#include "platform/net/RemoteFileManager.h"

// "upload": copies the matching file, or its whole folder tree, to a folder
// on a server over FTP, FTPS, SFTP or WebDAV. The parameter is the server
// (ComVantorel_FerloServerData, whose URL is the receiving folder); the
// local item is never changed.
//
// Options: "replaceExisting" (existingFileBehavior): 0 keep both, the upload
// takes the first free name "<base>-<n><extension>"; 1 replace the item of
// the same name and kind (a folder never replaces a file, nor the reverse);
// 2 leave an existing item alone and upload nothing (a success).
// "keepFolderStructure" (folderStructureOption): 0 into the server folder;
// 1 below a folder named like the file's enclosing folder; 2 below the
// enclosing folder's path relative to the watched folder; 3 below the
// enclosing folder's whole path. Missing remote folders are made.
//
// Server data that cannot be used (unknown scheme, no host, a port out of
// range, a password in the URL) fails the action before any connection.
// Transfers never leave a partial item under the target's name and never
// lose the item they replace (ComVantorel_FerloRemoteUpload). Every failure,
// a lookup or a step that ran out of time included, is recorded on the file
// ("Upload failed") and marks the run dirty, so the file is tried again later.
//
// During an execution the shared remote file manager answers credential
// requests with the server's keyring password and, in debug mode, logs its
// transcript under the tag "CONNECTION"; other settings (trusted
// certificates, known hosts) are the process's (remoteFileManager()).
class ComVantorel_FerloUploadAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloUploadAction"); }
    static void registerKind();

    // The process's remote file manager, made on first use.
    static platform::RemoteFileManager& remoteFileManager();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("upload"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    // A server data parameter that can be used.
    bool isValid() const override;

    quint64 existingFileBehavior() const;
    quint64 folderStructureOption() const;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloUploadAction>(); }
};
