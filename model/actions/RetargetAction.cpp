/*
 * Resolves the specifier held as the parameter to a path for the given file and, if an item exists
 * there, points that same file data at it, so later actions of the rule work on the new item. The
 * signature and validity checks read the same specifier without touching a file. Nothing on the
 * file or in the run dictionary changes until every check has passed.
 */
#include "model/actions/RetargetAction.h"

#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/tokens/AbstractFileSpecifier.h"

#include "pemmet/ThreadSafeManager.h"

#include <QUrl>

using Specifier = ComVantorel_FerloAbstractFileSpecifier;

namespace {

// A pattern that renders no usable name ("", ".", "..", too long) would
// otherwise name the folder itself, or one above it.
bool namesItemBelowFolder(const Specifier& specifier, ComVantorel_FerloFileData& file, const QString& path)
{
    // Without a pattern the path is the folder itself, which would fail the prefix test below, so
    // it is accepted here.
    if (!specifier.hasPattern())
        return true;
    const QString folder = Specifier(specifier.folder(), {}).pathForFile(file);
    // The added slash keeps a sibling out: with folder "/a/Out" the prefix is "/a/Out/", which
    // "/a/Outer" does not start with.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && ComVantorel_FerloAction::isUsableFileName(QUrl::fromLocalFile(path).fileName());
}

} // namespace

bool ComVantorel_FerloRetargetAction::isValid() const
{
    const auto specifier = parameter().as<Specifier>();
    return specifier && specifier->isValid();
}

QString ComVantorel_FerloRetargetAction::formatParameterForSignature() const
{
    const auto specifier = parameter().as<Specifier>();
    if (!specifier || !specifier->folder())
        return QString();
    const ComVantorel_FerloFolder& folder = *specifier->folder();
    // Both values go into one arg call, so a "%2" inside a folder path stays literal text.
    return QStringLiteral("%1 %2").arg(folder.isAbstractFolder() ? folder.identifier() : folder.path(),
                                       platform::Value(specifier->tokens()).description());
}

bool ComVantorel_FerloRetargetAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const auto specifier = parameter().as<Specifier>();
    const QString path = specifier ? specifier->pathForFile(*file) : QString();
    // The empty-path test must come first: a parameter of another class gives a null specifier and
    // an empty path, and the next test dereferences the specifier.
    if (path.isEmpty() || !namesItemBelowFolder(*specifier, *file, path) ||
        !pemmetThreadSafeManager().pemmetFileExistsAtPath(path))
        return reportFileError("Could not retarget rule",
                               "Could not retarget the rule to item at %@ as it does not exist.", file, runDictionary,
                               platform::Array{path});
    file->setURL(QUrl::fromLocalFile(path));
    // Attributes read for the earlier item do not describe the new one, so they are dropped once
    // the URL has changed.
    file->setFerloAttributes(std::nullopt);
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, dirtyKey);
    return true;
}
