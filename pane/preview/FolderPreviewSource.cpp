/*
 * Gathers a folder's rules, file database and listing options in the constructor, then lists
 * entries from them on request. Each listing passes through keepFolders, which moves the file data
 * out of the entries into folders_. A folder therefore has to be listed before childEntries can
 * find its data by path.
 */
#include "pane/preview/FolderPreviewSource.h"

#include "model/engine/FileDB.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"

#include <QFileInfo>

#include <utility>

using Source = ComVantorel_FerloFolderPreviewSource;

Source::ComVantorel_FerloFolderPreviewSource(ComVantorel_FerloFolder::Ptr folder, QString databasePath)
    : folder_(std::move(folder))
{
    const QString path = folder_ ? folder_->path() : QString();
    ruleSet_ = folder_ ? ComVantorel_FerloRuleSet::ruleSetForFolder(folder_) : nullptr;
    watchedDirectory_ = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that doesn't exist; the plain path is used then.
    if (watchedDirectory_.isEmpty())
        watchedDirectory_ = path;
    if (folder_ && databasePath.isEmpty())
        databasePath = ComVantorel_FerloCommon::dbPathForFolder(*folder_);
    if (!databasePath.isEmpty())
        fileDB_ = ComVantorel_FerloFileDB::readWithPath(path, databasePath);
    // Reached both without a database path and when reading gave nothing, as fileDB_ is
    // dereferenced next.
    if (!fileDB_)
        fileDB_ = ComVantorel_FerloFileDB::initWithPath(path);
    root_ = fileDB_->rootFileData();
    if (auto context = root_->executionContext()) {
        const platform::Dictionary preview = ComVantorel_FerloFolderPreviewEvaluator::previewContext(watchedDirectory_);
        for (const auto& [key, value] : preview)
            context->setValue(key, value);
    }
    // Needs ruleSet_ from above; without a folder the options keep their defaults.
    if (folder_)
        options_ = ComVantorel_FerloFolderPreviewListing::optionsForFolder(*folder_, ruleSet_.get());
}

// Defined here, where ComVantorel_FerloFileDB is complete, which the unique_ptr needs to delete
// it.
Source::~ComVantorel_FerloFolderPreviewSource() = default;

std::vector<ComVantorel_FerloRulePtr> Source::rules() const
{
    std::vector<ComVantorel_FerloRulePtr> rules;
    if (!ruleSet_)
        return rules;
    for (const platform::Value& item : ruleSet_->rules())
        if (auto rule = item.as<ComVantorel_FerloRule>())
            rules.push_back(std::move(rule));
    return rules;
}

std::vector<Source::Entry> Source::keepFolders(std::vector<Entry> entries)
{
    // The exchange leaves the entry's pointer null; listing a path again replaces what was kept
    // for it.
    for (Entry& entry : entries)
        folders_.insert(entry.path, std::exchange(entry.fileData, nullptr));
    return entries;
}

std::vector<Source::Entry> Source::topLevelEntries()
{
    const bool smart = folder_ && folder_->isSmartFolder();
    return keepFolders(ComVantorel_FerloFolderPreviewListing::entries(root_, options_, smart ? folder_.get() : nullptr));
}

std::vector<Source::Entry> Source::childEntries(const QString& parentPath)
{
    return keepFolders(ComVantorel_FerloFolderPreviewListing::entries(folders_.value(parentPath), options_));
}

std::vector<ComVantorel_FerloFolderPreviewEvaluator::Job> Source::jobs(const std::vector<Entry>& entries)
{
    std::vector<ComVantorel_FerloFolderPreviewEvaluator::Job> jobs;
    jobs.reserve(entries.size());
    // An entry without a record gives a job that holds nullopt.
    for (const Entry& entry : entries)
        jobs.push_back({entry.path, entry.record ? std::optional(entry.record->deepCopy()) : std::nullopt});
    return jobs;
}
