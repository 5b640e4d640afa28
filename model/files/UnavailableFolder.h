#pragma once

#include "model/files/Folder.h"

#include <QByteArray>

#include <memory>

// An archived special folder whose client this machine lacks (Chrome on a
// machine without Chrome): it stands in the decoded list, and in the
// destination of a decoded action, in place of the folder, so that what the
// user stored is never dropped on the way. It has no place: it is neither
// valid nor schedulable, and it is not registered.
//
// It archives as the folder it stands for (same class and keys), and a
// watched-folder list writes back the very bytes it was read from, as long as
// the paused and polling flags are unchanged.
class ComVantorel_FerloUnavailableFolder final : public ComVantorel_FerloFolder {
public:
    // Stands in for `decoded`, a special folder just decoded.
    static std::shared_ptr<ComVantorel_FerloUnavailableFolder> make(const ComVantorel_FerloFolder& decoded);

    ComVantorel_FerloUnavailableFolder(QString archivedClassName, QString displayName);

    QString displayName() const override { return displayName_; }
    QString icon() const override { return invalidFolderIcon(); }
    bool isValid() const override { return false; }

    // The archive this folder was read from, kept by the folder-list reader.
    void setArchivedData(const QByteArray& data);
    // That archive while the flags are as it holds them, else empty.
    QByteArray archivedData() const;

    // The class of the folder it stands for.
    QString className() const override { return archivedClassName_; }

private:
    QString archivedClassName_;
    QString displayName_;
    QByteArray archivedData_;
    bool archivedPaused_ = false;
    bool archivedNeedsPolling_ = false;
};
