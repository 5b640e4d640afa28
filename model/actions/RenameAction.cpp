#include "model/actions/RenameAction.h"

#include "model/actions/ActionPaths.h"
#include "model/actions/CounterLock.h"
#include "model/files/FileData.h"
#include "model/tokens/FilenameFormatToken.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/files/NativePath.h"

using Paths = ComVantorel_FerloActionPaths;

namespace {

// Enough to pass every name a folder can hold before falling back to a unique name.
constexpr int maxCounterSteps = 100000;

QString render(const platform::Array& pattern, const ComVantorel_FerloAction::FilePtr& file)
{
    return ComVantorel_FerloFilenameFormatToken::formattedStringForFile(
               pattern, file, ComVantorel_FerloRenameAction::renderingOptions)
        .normalized(QString::NormalizationForm_C);
}

// Taken by another item; the item itself under this name does not count.
bool isTakenByOther(const QString& target, const QString& itemPath)
{
    return Paths::exists(target) && !Paths::isSameItem(target, itemPath);
}

} // namespace

void ComVantorel_FerloRenameAction::registerKind()
{
    registerKindClass<ComVantorel_FerloRenameAction>(QStringLiteral("rename"));
}

bool ComVantorel_FerloRenameAction::usesCounter(const platform::Array& pattern)
{
    for (const platform::Value& element : pattern)
        if (const auto token = ComVantorel_FerloFormatToken::tokenIn(element); token && token->name() == QLatin1String("counter"))
            return true;
    return false;
}

QString ComVantorel_FerloRenameAction::freeName(const FilePtr& file, const platform::Array& pattern,
                                                const QString& folder, const QString& wanted, bool counter,
                                                platform::Error* error)
{
    QString name = wanted;
    for (int step = 0; counter && step < maxCounterSteps; ++step) {
        if (!file->incrementCounterValue(error))
            return QString();
        const QString next = render(pattern, file);
        if (next.compare(name, Qt::CaseInsensitive) == 0 || !isUsableFileName(next))
            break; // the counter does not show in the name: a unique name below
        name = next;
        if (!isTakenByOther(Paths::joined(folder, name), file->path()))
            return name;
    }
    return pemmetThreadSafeManager().pemmetUniqueNameInDirectory(folder, name);
}

bool ComVantorel_FerloRenameAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const QString oldPath = file->path();
    const QString folder = Paths::parentPath(oldPath);
    // The last component (as Paths::lastComponent) seen in the path: most
    // renames only compare it with the new name.
    const QStringView oldName = QStringView(oldPath).sliced(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
    const platform::Array pattern = parameter().toArray();
    const bool counter = usesCounter(pattern);
    ComVantorel_FerloCounterLock lock;
    platform::Error counterError;
    if (counter && !lock.begin(file, folder, &counterError))
        return ComVantorel_FerloCounterLock::reportRefusal("File rename failed", file, counterError, runDictionary);

    QString newName = render(pattern, file);
    if (newName == oldName) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: File %1 being renamed to same name. Skipping (action is still considered "
                                     "to have run successfully).")
                          .arg(oldPath));
        return true;
    }
    platform::Error unusable;
    if (!platform::NativePath::checkNewName(newName, &unusable)) {
        // The event names both names only; the log says which rule of names it breaks.
        PemmetLog(QStringLiteral("Leaving %1 under its name: %2").arg(oldPath, unusable.description));
        return reportFileError("File rename failed", "Could not rename %@ to %@.", file, runDictionary,
                               platform::Array{platform::Value(file), newName});
    }

    QString target = Paths::joined(folder, newName);
    // Tried straight away: a name nothing holds needs no look first, and the
    // move refuses to replace what stands there. Only a taken name is looked at.
    bool taken = false;
    bool moved = _completelyMoveFileUnlessTaken(file, target, &taken);
    if (taken) {
        bool targetExists = true;
        if (!Paths::isSameItem(target, oldPath)) {
            const QString free = freeName(file, pattern, folder, newName, counter, &counterError);
            if (counterError.isSet())
                return ComVantorel_FerloCounterLock::reportRefusal("File rename failed", file, counterError,
                                                                   runDictionary);
            if (free.isEmpty())
                return reportFileError("File rename failed", "Could not rename %@ to %@.", file, runDictionary,
                                       platform::Array{platform::Value(file), newName});
            newName = free;
            target = Paths::joined(folder, newName);
            targetExists = Paths::exists(target);
        }
        if (targetExists) {
            // The item itself under other letter case: through a temporary
            // name, since the volume sees the new name as taken.
            const QString hidden = QStringLiteral(".") + oldName.toString();
            const QString parked
                = Paths::joined(folder, pemmetThreadSafeManager().pemmetUniqueNameInDirectory(folder, hidden));
            moved = _completelyMoveFile(file, parked) && _completelyMoveFileToFreeName(file, &target);
            if (!moved && file->path() == parked && !_completelyMoveFile(file, oldPath))
                PemmetLog(QStringLiteral("Could not give %1 its name %2 back.").arg(parked, oldName.toString()));
        } else {
            moved = _completelyMoveFileToFreeName(file, &target);
        }
    }
    if (!moved)
        return reportFileError("File rename failed", "Could not rename %@ to %@.", file, runDictionary,
                               platform::Array{platform::Value(file), newName});

    lock.commit();
    reportFileEvent("File renamed", "%@ renamed to %@.", platform::Array{oldPath, platform::Value(file)}, file);
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
