#pragma once

#include "model/files/FileItem.h"
#include "platform/core/Object.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFolder;

// A destination folder as an action just found it, for the event that
// names it: its path is the one the action's look at it read (asking the
// folder again would follow its alias once more, a read of the disk per
// event), and everything else is the folder's own. Made per event, never
// kept, so the path cannot fall behind a folder that moves later.
class ComVantorel_FerloFolderAsFound final : public platform::Object, public ComVantorel_FerloFileItem {
public:
    ComVantorel_FerloFolderAsFound(std::shared_ptr<ComVantorel_FerloFolder> folder, QString path);

    QString className() const override { return QStringLiteral("ComVantorel_FerloFolderAsFound"); }
    QString path() const override { return path_; }
    QString displayName() const override;
    QString icon() const override;
    QString displayPath() const override;

private:
    std::shared_ptr<ComVantorel_FerloFolder> folder_;
    QString path_;
};
