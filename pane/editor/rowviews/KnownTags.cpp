/*
 * Collects tag names for completion into one list without empty or repeated entries. The folder's
 * tags come first and the rule sets' after them; appendNew() merges both, so a tag found twice
 * keeps its first place.
 */
#include "pane/editor/rowviews/KnownTags.h"

#include "model/files/Array.h"
#include "model/files/FileData.h"
#include "model/rules/RuleSet.h"
#include "platform/core/FerloException.h"

#include <QDir>
#include <QDirIterator>

namespace {

void appendNew(QStringList& tags, const QStringList& more)
{
    for (const QString& tag : more)
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
}

} // namespace

QStringList ComVantorel_FerloKnownTags::inFolder(const QString& path, int maxItems)
{
    QStringList tags;
    // Without a folder, all() offers the rule sets' tags alone.
    if (path.isEmpty())
        return tags;
    QDirIterator items(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The limit counts items, not tags: an item without tags or with unreadable ones uses up a
    // place as well.
    for (int read = 0; read < maxItems && items.hasNext(); ++read) {
        try {
            appendNew(tags, ComVantorel_FerloFileData::fileDataWithPath(items.next())->tags()->strings());
        } catch (const platform::FerloException&) {
            // An item whose tags cannot be read offers none.
        }
    }
    return tags;
}

QStringList ComVantorel_FerloKnownTags::all(const QString& folder, int maxItems)
{
    QStringList tags = inFolder(folder, maxItems);
    appendNew(tags, ComVantorel_FerloRuleSet::allReferencedTags());
    return tags;
}
