// Start-up of a worker run: the folder's lock, the one-time set-up, the
// folder lookup and the settings read for the Trash and for ordinary folders.

#include "worker/WorkerRun.h"

#include "model/actions/Action.h"
#include "model/engine/EventLogger.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/engine/TrashSettings.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/files/TrashFolder.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "pemmet/Unit.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/NativePath.h"

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

using Common = ComVantorel_FerloCommon;
using Settings = ComVantorel_FerloTrashSettings;
using platform::Value;

namespace {

// Only writes the log line; the caller has to fall back to the default itself.
void logWrongType(const QString& key, const Value& value)
{
    PemmetLog(QStringLiteral("The preference %1 holds a value of the wrong type (%2); its default is used.")
                  .arg(key, value.description()));
}

// With `numberIsTime` true a plain number is read as a time, as the age settings need; the size
// setting passes false.
Value measurementValue(const Value& stored, bool numberIsTime)
{
    return ComVantorel_FerloTrashSettings::measurementValue(stored, numberIsTime);
}

} // namespace

// Only stores its arguments. The lock, the folder and the settings come from later calls, so
// `folder_` and `ruleSet_` are null until `setUpWorker` has run.
ComVantorel_FerloWorkerRun::ComVantorel_FerloWorkerRun(QString folderIdentifier, bool forced,
                                                       std::shared_ptr<ComVantorel_FerloSchedulerConnection> scheduler,
                                                       std::shared_ptr<ComVantorel_FerloSleeper> sleeper)
    : folderIdentifier_(std::move(folderIdentifier)),
      forced_(forced),
      scheduler_(std::move(scheduler)),
      sleeper_(std::move(sleeper))
{
}

ComVantorel_FerloWorkerRun::~ComVantorel_FerloWorkerRun()
{
    closeLockFile();
}

// An absent key gives false silently, a value that is not a number gives false with a log line,
// and a number gives its truth value. Callers cannot tell "off" from "not set".
bool ComVantorel_FerloWorkerRun::flagPreference(const QString& key)
{
    const Value value = Common::preferences()->value(key);
    if (value.isNull())
        return false;
    if (!value.isNumber()) {
        logWrongType(key, value);
        return false;
    }
    return value.toBool();
}

void ComVantorel_FerloWorkerRun::lowerProcessPriority()
{
    // With PRIO_PROCESS, a 0 as the second argument means the caller itself. A failure is logged
    // and the run goes on at its old priority.
    if (::setpriority(PRIO_PROCESS, 0, 1) != 0)
        PemmetLog(QStringLiteral("setpriority to value %1 failed.").arg(1));
    // The disk policy asked for is the standard one, which every Linux
    // process has; the low-priority disk I/O of set-up covers the rest.
}

// The lock file is named after the folder's identifier, so workers for different folders do not
// block each other. On success the descriptor stays in `lockDescriptor_` until `closeLockFile`,
// which the destructor calls too.
bool ComVantorel_FerloWorkerRun::acquireFolderLock()
{
    const QString lockPath = Common::ferloApplicationSupportPath() + QLatin1Char('/') + folderIdentifier_;
    // A failure here does not end the start-up by itself; the lock attempt below decides.
    if (!QDir().mkpath(Common::ferloApplicationSupportPath()))
        PemmetLog(QStringLiteral("Could not create %1.").arg(Common::ferloApplicationSupportPath()));
    lockDescriptor_ = Common::lockFileAtPath(lockPath, false);
    if (lockDescriptor_ == -1) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Another %1 process is processing folder with identifier %2. Exiting.")
                          .arg(QStringLiteral("ferloworker"), folderIdentifier_));
        // Unless debug logging is on, this return value is the only sign this method gives that
        // the lock was not taken.
        return false;
    }
    return true;
}

void ComVantorel_FerloWorkerRun::closeLockFile()
{
    if (lockDescriptor_ == -1)
        return;
    if (::close(lockDescriptor_) != 0)
        PemmetLog(QStringLiteral("Error closing lock file."));
    // Reset even when close reported an error: Linux has released the descriptor number by then,
    // and closing it again could hit a file opened since. It also makes a second call, such as the
    // destructor's, do nothing.
    lockDescriptor_ = -1;
}

// The order matters: `resolveSourceFolder` fills `folder_`, `folderFlags_` and `trashSettings_`,
// which the volume check and the uninstall log test below read.
bool ComVantorel_FerloWorkerRun::setUpWorker()
{
    databaseDirty_ = false;
    const Value debug = Common::preferences()->value(QStringLiteral("Debug"));
    // Not read through `flagPreference`, which would turn an absent key into false: here an absent
    // or mistyped value leaves the debug state as it was.
    if (debug.isNumber())
        pemmetSetDebugOn(debug.toBool());
    else if (!debug.isNull())
        logWrongType(QStringLiteral("Debug"), debug);
    PemmetLogLoadAddress(QStringLiteral("main"));
    ComVantorel_PemmetThreadSafeManager::pemmetUseLowPriorityIO(true);
    ComVantorel_FerloFileDB::installEntryLookup();

    eventLogger_ = std::make_shared<ComVantorel_FerloEventLogger>();
    ComVantorel_FerloAction::setEventLogger(eventLogger_);

    if (!resolveSourceFolder())
        return false;
    // The volume check runs only for a schedulable folder, and it has side effects: it sets
    // `volumeMark_` and may leave the folder's database open for the run.
    if (!folder_->isSchedulable() || !standsOnItsVolume()) {
        PemmetLog(QStringLiteral("Scan folder is not accessible. Exiting."));
        return false;
    }
    // An empty array, as opposed to no value, marks that entries are to be collected. Ordinary
    // folders never load the Trash settings, so the key is missing for them.
    if (trashSettings_.value(Settings::uninstallLogEnabledKey).toBool())
        uninstallEntries_ = platform::Array();

    // The two retry sequences stay at their last step, 3600, once they reach it; the sleeps
    // between passes start over at 2 after the second 8.
    errorRetrySequence_ = ComVantorel_PemmetSequence({5, 30, 300, 600, 1800, 3600}, ComVantorel_PemmetSequence::RepeatLast);
    busyRetrySequence_ = ComVantorel_PemmetSequence({5, 30, 60, 180, 300, 300, 300, 600, 900, 1800, 3600},
                                                    ComVantorel_PemmetSequence::RepeatLast);
    passSleepSequence_ = ComVantorel_PemmetSequence({2, 2, 4, 4, 8, 8}, ComVantorel_PemmetSequence::Restart);
    return true;
}

// Refuses only on evidence: the Trash, a folder with no database path or canonical path, an
// unreadable volume mark and a database without a recorded mark all count as standing on their
// volume.
bool ComVantorel_FerloWorkerRun::standsOnItsVolume()
{
    if (folderFlags_ & ComVantorel_FerloRuleEngine::trashBit)
        return true;
    const QString dbPath = Common::dbPathForFolder(*folder_);
    // Qt returns an empty string here when the path does not exist, so a missing folder is let
    // through by the next test and not judged as a changed volume.
    const QString canonical = QFileInfo(folder_->path()).canonicalFilePath();
    if (dbPath.isEmpty() || canonical.isEmpty())
        return true;
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    volumeMark_ = platform::VolumeMark::read(
        canonical, platform::MountTable::read(info->roots().mountTableSource, nullptr));
    if (!volumeMark_)
        return true;
    openedRoot_ = canonical;
    openedDatabase_ = ComVantorel_FerloFileDB::initWithPath(canonical, dbPath);
    // A folder that has no database yet yields no mark and so passes, as on a first run.
    const std::optional<platform::VolumeMark> recorded =
        openedDatabase_ ? openedDatabase_->volumeMark() : std::nullopt;
    if (!recorded)
        return true;
    QString why;
    switch (platform::VolumeMark::compare(*recorded, *volumeMark_, &why)) {
    case platform::VolumeMark::Verdict::same:
        return true;
    case platform::VolumeMark::Verdict::otherAtSamePlace:
        // A forced run overrides this verdict alone; a volume that is away is refused even when
        // the user asked for the run.
        if (forced_) {
            PemmetLog(QStringLiteral("Folder %1 stands on another volume than its records were made on (%2): asked "
                                     "for by the user, this run takes it as the folder's volume from now on.")
                          .arg(folder_->displayName(), why));
            return true;
        }
        PemmetLog(QStringLiteral("Folder %1 stands on another volume than its records were made on (%2): its "
                                 "records are kept for its own volume. A run asked for by the user takes the one "
                                 "there now as the folder's.")
                      .arg(folder_->displayName(), why));
        break;
    case platform::VolumeMark::Verdict::away:
        PemmetLog(QStringLiteral("The volume of folder %1 is away (%2): nothing is done there, and its records are "
                                 "kept until it is back.")
                      .arg(folder_->displayName(), why));
        break;
    }
    // Reached only by the two refusing verdicts. The accepting ones return earlier and keep the
    // database open.
    openedDatabase_.reset();
    return false;
}

bool ComVantorel_FerloWorkerRun::resolveSourceFolder()
{
    // Decoding the list registers every watched folder by its identifier.
    Common::sourceFolders();
    folder_ = ComVantorel_FerloFolder::folderWithIdentifier(folderIdentifier_);
    if (!folder_) {
        PemmetLog(QStringLiteral("Could not determine source folder with identifier: %1").arg(folderIdentifier_));
        return false;
    }
    return reloadFolderSettings();
}

bool ComVantorel_FerloWorkerRun::reloadFolderSettings()
{
    scanInvisibles_ = flagPreference(QStringLiteral("ScanInvisibles"));
    // Compares object addresses, so it relies on the identifier lookup handing out the same object
    // as `trashFolder()`.
    if (folder_.get() == ComVantorel_FerloFolder::trashFolder().get()) {
        loadTrashSettings();
        folderFlags_ = ComVantorel_FerloRuleEngine::trashBit;
        return true;
    }
    if (!loadFolderRuleSet())
        return false;
    // `ruleSet_` is set whenever `loadFolderRuleSet` returned true, even if that kept the earlier
    // rules. The flags depend on whether any rule is active, so they are worked out again on each
    // reload.
    folderFlags_ = ComVantorel_FerloRuleEngine::downloadSchemeForFolder(*folder_, ruleSet_->hasActiveRules());
    return true;
}

// Builds a new dictionary and swaps it in whole, so a preference removed since the last read goes
// back to its default and does not linger.
void ComVantorel_FerloWorkerRun::loadTrashSettings()
{
    const auto preferences = Common::preferences();
    platform::Dictionary settings;
    for (const QString& key : {Settings::purgeOldFilesKey, Settings::secureDeleteKey, Settings::maintainMaxSizeKey,
                               Settings::uninstallAppsKey, Settings::uninstallLogEnabledKey})
        settings.setValue(key, flagPreference(key));
    settings.setValue(Settings::oldFilesMaxAgeKey, measurementValue(preferences->value(Settings::oldFilesMaxAgeKey), true));
    settings.setValue(Settings::maxSizeKey, measurementValue(preferences->value(Settings::maxSizeKey), false));
    const Value behaviour = preferences->value(Settings::oversizeFileBehaviorKey);
    if (!behaviour.isNull() && !behaviour.isNumber())
        logWrongType(Settings::oversizeFileBehaviorKey, behaviour);
    // Absent and mistyped values both become 0; only the mistyped one was logged above.
    settings.setValue(Settings::oversizeFileBehaviorKey, behaviour.isNumber() ? behaviour.toInteger() : 0);
    trashSettings_ = settings;
}

// Nothing of the earlier state is touched until the new set has been read. A failed first read
// returns false and ends the set-up; a failed later one returns true with the old rules, depth and
// options intact.
bool ComVantorel_FerloWorkerRun::loadFolderRuleSet()
{
    platform::Error error;
    const ComVantorel_FerloRuleSetPtr loaded = ComVantorel_FerloRuleSet::readRuleSetForFolder(folder_, &error);
    if (!loaded) {
        PemmetLog(QStringLiteral("Error loading rules: %1").arg(error.toString()));
        if (ruleSet_) {
            // Rules briefly unreadable (being rewritten, a share gone): the
            // rules of the last pass stay in force rather than none, which
            // would strip every record of its rule signatures.
            PemmetLog(QStringLiteral("Keeping the rules read before for folder %1.").arg(folder_->displayName()));
            return true;
        }
        return false;
    }
    ruleSet_ = loaded;
    // The keys are the addresses of rules in the replaced set. Left in place, an entry could
    // answer for a new rule that happens to get the same address.
    ruleFacts_.clear();
    monitoredAttributes_.clear();
    for (const QString& attribute : ruleSet_->monitoredAttributes())
        monitoredAttributes_.insert(attribute);
    directoryDepth_ = ruleSet_->maxDirectoryDepth();
    const platform::Dictionary options = ruleSet_->options();
    purgeDupes_ = options.value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool();
    // In a folder that was never a browser download folder, `purgePartialDownloads_` keeps its
    // initial false whatever the rule set's options say.
    if (folder_->isBrowserDownloadFolder()) {
        purgePartialDownloads_ = options.value(ComVantorel_FerloRuleSet::purgePartialDownloadsOption).toBool();
        partialDownloadMaxAge_ = measurementValue(options.value(ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption),
                                                  true);
    }
    return true;
}

// Needs `folder_` and `folderFlags_` from the set-up. The Trash can give several directories, an
// ordinary folder gives exactly one.
QStringList ComVantorel_FerloWorkerRun::scanDirectories() const
{
    if (folderFlags_ & ComVantorel_FerloRuleEngine::trashBit)
        return ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectories();
    return {folder_->path()};
}
