/*
 * Turns a folder, or the saved results of a smart folder, into entries for the preview.
 * optionsForFolder() gathers the settings beforehand, and entries() applies them to each path in
 * turn: partial downloads and invisible files are dropped, possible duplicates are marked, and the
 * file's record is copied into the entry.
 */
#include "pane/preview/FolderPreviewListing.h"

#include "model/engine/RuleEngine.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/rules/RuleSet.h"
#include "platform/core/FerloException.h"
#include "platform/core/PreferenceDomain.h"

#include <QDir>
#include <QUrl>

using Listing = ComVantorel_FerloFolderPreviewListing;

namespace {

// Only a number counts, as the worker reads it.
bool flagPreference(const QString& key)
{
    const auto preferences = ComVantorel_FerloCommon::preferences();
    const platform::Value value = preferences ? preferences->value(key) : platform::Value();
    return value.isNumber() && value.toBool();
}

QStringList directoryPaths(const QString& path)
{
    QStringList paths;
    const QDir directory(path);
    // Hidden files are listed here because entries() decides about them later. System adds what
    // QDir otherwise leaves out, such as broken links and sockets.
    const auto names = directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(directory.filePath(name));
    return paths;
}

bool isHidden(const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    try {
        return file->isInvisible();
    } catch (const platform::FerloException&) {
        // A file whose visibility cannot be read is listed rather than silently left out.
        return false;
    }
}

} // namespace

Listing::Options Listing::optionsForFolder(const ComVantorel_FerloFolder& folder,
                                           const ComVantorel_FerloRuleSet* ruleSet)
{
    Options options;
    options.scanInvisibles = flagPreference(QStringLiteral("ScanInvisibles"));
    options.downloadScheme = ComVantorel_FerloRuleEngine::downloadSchemeForFolder(folder, false);
    // Without a rule set purgeDupes stays false, and entries() then skips the duplicate check.
    if (ruleSet) {
        const platform::Value purge = ruleSet->options().value(QStringLiteral("PurgeDupes"));
        options.purgeDupes = !purge.isNull() && purge.toBool();
    }
    return options;
}

std::vector<Listing::Entry> Listing::entries(const std::shared_ptr<ComVantorel_FerloFileData>& parent,
                                             const Options& options, const ComVantorel_FerloFolder* smartFolder)
{
    std::vector<Entry> entries;
    if (!parent)
        return entries;
    // A smart folder without contents gives an empty list; it does not fall back to the directory.
    const QStringList paths = smartFolder ? smartFolder->contents().value_or(QStringList())
                                          : directoryPaths(parent->path());
    entries.reserve(std::size_t(paths.size()));
    for (const QString& path : paths) {
        const auto file = smartFolder ? ComVantorel_FerloFileData::fileDataWithPath(path)
                                      : parent->fileDataForDescendantAtURL(QUrl::fromLocalFile(path));
        if (!file)
            continue;
        // Smart folder results are made from a bare path, so they are given the parent's context
        // here, before the checks below use them.
        if (smartFolder)
            file->setExecutionContext(parent->executionContext());
        if (ComVantorel_FerloRuleEngine::isPartialDownload(file, nullptr, options.downloadScheme))
            continue;
        // The option is tested first, so visibility is not looked up when invisible files are
        // wanted anyway.
        if (!options.scanInvisibles && isHidden(file))
            continue;
        Entry entry{path, file, false, std::nullopt};
        if (options.purgeDupes) {
            std::shared_ptr<ComVantorel_FerloFileData> original;
            entry.possibleDuplicate = ComVantorel_FerloRuleEngine::isPotentialDupe(file, parent, &original);
        }
        // The copy lets the record go to another thread while the file data stays on the listing
        // one. A file without a record keeps nullopt, which the evaluator turns into an empty
        // dictionary.
        if (const auto record = file->ferloAttributes())
            entry.record = record->deepCopy();
        entries.push_back(std::move(entry));
    }
    return entries;
}
