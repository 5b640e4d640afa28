#pragma once

#include <QString>
#include <QStringList>

class ComVantorel_FerloFolder;

// Which files a rule may be previewed against (the preview's open panel and
// drops on the rule editor): for a smart folder, only the items it lists;
// for any other folder, only items inside it, not the folder itself. Paths
// are compared with their symbolic links resolved, exactly and by whole
// components: letter case tells files apart here, so "/Inbox/a" is not
// inside "/inbox", nor is "/InboxOld/a" inside "/Inbox".
class ComVantorel_FerloSampleFileScope {
public:
    ComVantorel_FerloSampleFileScope() = delete;

    // `smartFolderContents` is read once per preview (the smart folder's contents).
    static bool admits(const ComVantorel_FerloFolder& folder, const QStringList& smartFolderContents,
                       const QString& path);
    static bool admits(const QString& folderPath, bool isSmartFolder, const QStringList& smartFolderContents,
                       const QString& path);
};
