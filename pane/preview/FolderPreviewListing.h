#pragma once

#include "model/files/Folder.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ComVantorel_FerloFileData;
class ComVantorel_FerloRuleSet;

// The files of one folder of the preview, as the worker would take them:
// incomplete downloads are left out, hidden files unless "ScanInvisibles"
// is on, and duplicate downloads are marked when the folder purges them.
// The watched folder itself lists its saved search's results when it is a
// smart folder. Listing goes by full paths only: the process's working
// directory is never changed (other threads resolve relative paths).
class ComVantorel_FerloFolderPreviewListing {
public:
    struct Entry {
        QString path;
        // Belongs to the thread that listed it, with the database it came from.
        std::shared_ptr<ComVantorel_FerloFileData> fileData;
        bool possibleDuplicate = false;
        // A copy of the file's record of its own, for whoever holds the entry.
        std::optional<platform::Dictionary> record;
    };
    struct Options {
        bool scanInvisibles = false;
        bool purgeDupes = false;
        quint32 downloadScheme = 0;
    };

    // The options for `folder` from the preferences and its rule set (may be null).
    static Options optionsForFolder(const ComVantorel_FerloFolder& folder, const ComVantorel_FerloRuleSet* ruleSet);
    // The entries below `parent` (the database's root file data or one of
    // its descendants); `smartFolder` lists the saved search's results
    // instead when `parent` is the root of a smart folder.
    static std::vector<Entry> entries(const std::shared_ptr<ComVantorel_FerloFileData>& parent,
                                      const Options& options, const ComVantorel_FerloFolder* smartFolder = nullptr);
};
