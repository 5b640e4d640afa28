#include "model/rules/TargetCompoundBehaviour.h"

#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/FireTimeFold.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/TargetContextScope.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "platform/core/FerloException.h"
#include "platform/files/LockFile.h"
#include "platform/files/TreeCopier.h"

#include <QDir>
#include <QFile>

#include <typeinfo>

using platform::PredicatePtr;
using Target = ComVantorel_FerloCompoundPredicate::Target;
using FilePtr = ComVantorel_FerloConditionBehaviour::FilePtr;

namespace {

const QString predictionTag = QStringLiteral("PREDICTION");

// The class is final, so its exact type is what a cast would look for;
// comparing type identities is far cheaper than the cast, and this runs for
// every rule and file.
bool isTargeted(const platform::Predicate& node)
{
    return node.predicateKind() == platform::Predicate::Kind::compound
        && typeid(node) == typeid(ComVantorel_FerloCompoundPredicate);
}

const ComVantorel_FerloCompoundPredicate& targeted(const platform::Predicate& node)
{
    if (!isTargeted(node))
        throw std::bad_cast();
    return static_cast<const ComVantorel_FerloCompoundPredicate&>(node);
}

bool isSubfileTarget(quint64 target) { return target == Target::anySubfile || target == Target::allSubfiles; }

void markCovered(const FilePtr& item)
{
    std::optional<platform::Dictionary> record = item->ferloAttributes();
    if (!record) {
        record = platform::Dictionary();
        item->setFerloAttributes(record);
    }
    record->setValue(ComVantorel_FerloTargetCompoundBehaviour::coverKey, true);
}

// Whether the folder holds hidden items, which the enumerator leaves out
// without "Scan Invisibles" (our lock files and copies being built are never
// items at all).
bool holdsHiddenItems(const QString& folderPath)
{
    const QStringList names =
        QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray nativeName = QFile::encodeName(name);
        if (name.startsWith(QLatin1Char('.')) && !platform::LockFile::isLockFileName(nativeName)
            && !platform::TreeCopier::isPartialCopyName(nativeName))
            return true;
    }
    return false;
}

QString bailOutLine(bool all, bool withFireTime)
{
    // The texts are the log's established wording, misspellings included.
    if (all)
        return withFireTime ? QStringLiteral("DEBUG: Bail out: ALL SUB/SIBLING FILES predicate target")
                            : QStringLiteral("DEBUG: Bail out: ALL SUB/SILBLING FILES predicate target");
    return withFireTime ? QStringLiteral("DEBUG: Bail out: ANY SUB/SILBLING FILE predicate target")
                        : QStringLiteral("DEBUG: Bail out: ANY SUB/SIBLING FILE predicate target");
}

} // namespace

const ComVantorel_FerloTargetCompoundBehaviour& ComVantorel_FerloTargetCompoundBehaviour::shared()
{
    static const ComVantorel_FerloTargetCompoundBehaviour behaviour;
    return behaviour;
}

bool ComVantorel_FerloTargetCompoundBehaviour::handles(const platform::CompoundPredicate& node)
{
    return isTargeted(node);
}

quint64 ComVantorel_FerloTargetCompoundBehaviour::ferloMaxDirectoryDepth(const platform::Predicate& node) const
{
    if (isSubfileTarget(targeted(node).predicateTarget()))
        return allLevels;
    return ComVantorel_FerloCompoundBehaviour::ferloMaxDirectoryDepth(node);
}

PredicatePtr ComVantorel_FerloTargetCompoundBehaviour::ferloPredicateWithSubpredicates(
    const platform::CompoundPredicate& node, std::vector<PredicatePtr> parts) const
{
    return ComVantorel_FerloCompoundPredicate::make(node.compoundPredicateType(), targeted(node).predicateTarget(),
                                                    std::move(parts));
}

PredicatePtr ComVantorel_FerloTargetCompoundBehaviour::ferloConvertUsingBlock(const PredicatePtr& node,
                                                                              const ConversionBlock& block) const
{
    PredicatePtr converted = ComVantorel_FerloCompoundBehaviour::ferloConvertUsingBlock(node, block);
    if (converted != node)
        if (auto compound = std::dynamic_pointer_cast<ComVantorel_FerloCompoundPredicate>(converted))
            compound->setPredicateTarget(targeted(*node).predicateTarget());
    return converted;
}

bool ComVantorel_FerloTargetCompoundBehaviour::ferloEvaluateWithObject(const PredicatePtr& node, const FilePtr& file,
                                                                       double* predictedFireTime, bool* shouldPoll,
                                                                       const RecordPtr& record) const
{
    const quint64 target = targeted(*node).predicateTarget();
    if (target == Target::file)
        return evaluateParts(node, file, predictedFireTime, shouldPoll, record);

    bool isDirectory = false;
    const bool exists = pemmetThreadSafeManager().pemmetFileExistsAtPath(file->path(), &isDirectory, true);
    if (exists && !isDirectory && isSubfileTarget(target)) {
        if (predictedFireTime)
            *predictedFireTime = pemmetMaxTimeInterval;
        return false;
    }

    const ComVantorel_FerloTargetContextScope scope(file);
    if (target > Target::allSiblings)
        throw platform::FerloException(invalidTargetException, invalidTargetReason);
    if (target == Target::parent)
        return evaluateParts(node, file->enclosingFolderSharingContext(scope.context()), predictedFireTime, shouldPoll, nullptr);
    return scanItems(node, file, target, scope, predictedFireTime, shouldPoll);
}

bool ComVantorel_FerloTargetCompoundBehaviour::scanItems(const PredicatePtr& node, const FilePtr& file, quint64 target,
                                                         const ComVantorel_FerloTargetContextScope& scope,
                                                         double* predictedFireTime, bool* shouldPoll) const
{
    const bool subfiles = isSubfileTarget(target);
    const bool all = target == Target::allSubfiles || target == Target::allSiblings;
    // Parts that must see every item keep the scan going after the result is settled.
    const bool alwaysEvaluate = ::ferloAlwaysEvaluate(*node);
    ComVantorel_FerloFireTimeFold fold(all ? ComVantorel_FerloFireTimeFold::Kind::all
                                           : ComVantorel_FerloFireTimeFold::Kind::any);
    // Without "Scan Invisibles" nothing inside a hidden folder is looked at either.
    const ComVantorel_FerloHiddenItems hidden =
        scope.scanInvisibles() ? ComVantorel_FerloHiddenItems::included : ComVantorel_FerloHiddenItems::leftOut;
    std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator> enumerator;
    if (subfiles) {
        markCovered(file);
        enumerator = file->enumeratorForDescendants(hidden);
    } else {
        enumerator = file->enclosingFolderSharingContext(scope.context())->enumeratorForDescendants(hidden);
    }

    bool sawItem = false;
    bool settled = false;
    while (enumerator) {
        const FilePtr item = enumerator->nextObject();
        if (!item)
            break;
        sawItem = true;
        if (scope.scanInvisibles() || !item->isInvisible()) {
            double itemTime = pemmetMaxTimeInterval;
            bool itemPolls = false;
            const bool itemResult = predictedFireTime
                ? evaluateParts(node, item, &itemTime, &itemPolls, nullptr)
                : evaluateParts(node, item, nullptr, nullptr, nullptr);
            if (itemPolls && shouldPoll)
                *shouldPoll = true;
            const std::optional<double> time = predictedFireTime ? std::optional<double>(itemTime) : std::nullopt;
            if (!settled && fold.add(itemResult, time, itemPolls)) {
                settled = true;
                PemmetLog(predictionTag, bailOutLine(all, predictedFireTime != nullptr));
                if (predictedFireTime)
                    *predictedFireTime = pemmetMaxTimeInterval;
                if (!alwaysEvaluate)
                    break;
            }
        }
        if (item->isFolder()) {
            if (subfiles)
                markCovered(item);
            else
                enumerator->skipDescendants();
        }
    }

    bool result = fold.result();
    if (subfiles && !sawItem && (scope.scanInvisibles() || !holdsHiddenItems(file->path())))
        result = false;
    if (predictedFireTime && !settled)
        *predictedFireTime = fold.fireTime();
    return result;
}
