#pragma once

#include "pane/preview/FolderPreviewEvaluator.h"
#include "pane/preview/FolderPreviewListing.h"

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"

#include <QHash>

#include <memory>
#include <vector>

class ComVantorel_FerloFileDB;

// What one showing of the folder preview reads: the folder's rules and its
// file database as the worker last wrote it (an empty one when there is
// none), listed the way the worker lists files. After construction it is
// used by one thread at a time (the preview lists on a thread of its own);
// entries carry copies of their records, so what leaves that thread shares
// nothing with the database. The database is never written.
class ComVantorel_FerloFolderPreviewSource {
public:
    using Entry = ComVantorel_FerloFolderPreviewListing::Entry;

    // `databasePath` empty: the folder's own database file.
    explicit ComVantorel_FerloFolderPreviewSource(ComVantorel_FerloFolder::Ptr folder, QString databasePath = {});
    ~ComVantorel_FerloFolderPreviewSource();

    const ComVantorel_FerloFolder::Ptr& folder() const { return folder_; }
    const ComVantorel_FerloRuleSetPtr& ruleSet() const { return ruleSet_; }
    // The folder's path with symbolic links resolved.
    const QString& watchedDirectory() const { return watchedDirectory_; }
    std::vector<ComVantorel_FerloRulePtr> rules() const;

    // The entries answered carry no file data (that stays with the
    // database, on the listing thread): childEntries() finds a folder's
    // own by its path.
    std::vector<Entry> topLevelEntries();
    std::vector<Entry> childEntries(const QString& parentPath);
    // The evaluator's jobs for `entries`: each with a copy of the entry's record.
    static std::vector<ComVantorel_FerloFolderPreviewEvaluator::Job> jobs(const std::vector<Entry>& entries);

private:
    ComVantorel_FerloFolder::Ptr folder_;
    ComVantorel_FerloRuleSetPtr ruleSet_;
    QString watchedDirectory_;
    std::unique_ptr<ComVantorel_FerloFileDB> fileDB_;
    std::shared_ptr<ComVantorel_FerloFileData> root_;
    ComVantorel_FerloFolderPreviewListing::Options options_;
    // The file data of every folder listed so far, by path.
    QHash<QString, std::shared_ptr<ComVantorel_FerloFileData>> folders_;

    std::vector<Entry> keepFolders(std::vector<Entry> entries);
};
