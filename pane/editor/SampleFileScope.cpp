/*
 * Decides whether a path may serve as a rule's preview sample: links are resolved on both sides,
 * then a smart folder's items are compared one by one, any other folder by ancestry.
 */
#include "pane/editor/SampleFileScope.h"

#include "model/files/Folder.h"
#include "pemmet/PathHelpers.h"

bool ComVantorel_FerloSampleFileScope::admits(const ComVantorel_FerloFolder& folder,
                                              const QStringList& smartFolderContents, const QString& path)
{
    return admits(folder.path(), folder.isSmartFolder(), smartFolderContents, path);
}

bool ComVantorel_FerloSampleFileScope::admits(const QString& folderPath, bool isSmartFolder,
                                              const QStringList& smartFolderContents, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString resolved = pemmetStringByResolvingSymlinksInPath(path);
    if (isSmartFolder) {
        for (const QString& item : smartFolderContents)
            if (pemmetStringByResolvingSymlinksInPath(item) == resolved)
                return true;
        return false;
    }
    // An empty remainder is the folder itself and no value a path outside it; both are refused.
    const std::optional<QString> below =
        pemmetPathFromAncestor(resolved, pemmetStringByResolvingSymlinksInPath(folderPath));
    return below && !below->isEmpty();
}
