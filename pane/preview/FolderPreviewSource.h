#pragma once

#include "pane/preview/FolderPreviewEvaluator.h"
#include "pane/preview/FolderPreviewListing.h"

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"

#include <memory>
#include <vector>

class ComVantorel_FerloFileDB;

// What one showing of the folder preview reads: the folder's rules and its
// file database as the worker last wrote it (an empty one when there is
// none), listed the way the worker lists files. Lives on the main thread;
// the evaluator gets copies. The database is never written.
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

    std::vector<Entry> topLevelEntries() const;
    std::vector<Entry> childEntries(const Entry& parent) const;
    // The evaluator's jobs for `entries` (their records, copied by the evaluator).
    static std::vector<ComVantorel_FerloFolderPreviewEvaluator::Job> jobs(const std::vector<Entry>& entries);

private:
    ComVantorel_FerloFolder::Ptr folder_;
    ComVantorel_FerloRuleSetPtr ruleSet_;
    QString watchedDirectory_;
    std::unique_ptr<ComVantorel_FerloFileDB> fileDB_;
    std::shared_ptr<ComVantorel_FerloFileData> root_;
    ComVantorel_FerloFolderPreviewListing::Options options_;
};
