// The Trash, app-sweep and download settings: one preference key (or one
// rule-set option) per control, read with its default and re-validating the
// deployment of the folder whose decision it enters.
#include "pane/shell/Pref.h"

#include "model/files/Common.h"
#include "model/engine/TrashSettings.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/TrashTab.h"
#include "pemmet/Measurement.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"

namespace {

using Measurement = ComVantorel_PemmetMeasurement;
using MeasurementPtr = std::shared_ptr<Measurement>;
using Keys = ComVantorel_FerloTrashSettings;

MeasurementPtr unarchiveMeasurement(const platform::Value& value)
{
    if (!value.isData())
        return nullptr;
    return platform::KeyedUnarchiver::unarchivedObject(value.toData(), {Measurement::archivedClassName()})
        .as<Measurement>();
}

platform::Value archiveMeasurement(const MeasurementPtr& measurement)
{
    return platform::KeyedArchiver::archivedData(platform::Value(measurement));
}

} // namespace

bool ComVantorel_FerloPref::doPurgeOldTrashFiles() const
{
    return domain_->boolValue(Keys::purgeOldFilesKey);
}

MeasurementPtr ComVantorel_FerloPref::maxTrashFileAge()
{
    if (MeasurementPtr stored = unarchiveMeasurement(domain_->value(Keys::oldFilesMaxAgeKey));
        stored && stored->canonicalValue())
        return stored;
    MeasurementPtr fallback = Keys::defaultMaxTrashFileAge().as<Measurement>();
    if (!didUninstall_)
        domain_->setValue(Keys::oldFilesMaxAgeKey, archiveMeasurement(fallback));
    return fallback;
}

bool ComVantorel_FerloPref::useSecureDelete() const
{
    return domain_->boolValue(Keys::secureDeleteKey);
}

bool ComVantorel_FerloPref::doLimitTrashSize() const
{
    return domain_->boolValue(Keys::maintainMaxSizeKey);
}

platform::Value ComVantorel_FerloPref::maxTrashSize()
{
    const platform::Value stored = domain_->value(Keys::maxSizeKey);
    if (stored.isNumber() && stored.toReal() != 0.0)
        return stored;
    if (MeasurementPtr measurement = unarchiveMeasurement(stored); measurement && measurement->canonicalValue())
        return measurement;
    MeasurementPtr fallback = Keys::defaultMaxTrashSize().as<Measurement>();
    if (!didUninstall_)
        domain_->setValue(Keys::maxSizeKey, archiveMeasurement(fallback));
    return fallback;
}

int ComVantorel_FerloPref::trashOversizeFilePurgeBehavior() const
{
    return int(domain_->integerValue(Keys::oversizeFileBehaviorKey));
}

bool ComVantorel_FerloPref::isAppSweepEnabled() const
{
    return domain_->boolValue(Keys::uninstallAppsKey);
}

bool ComVantorel_FerloPref::isMultiuserSweepEnabled() const
{
    return domain_->boolValue(Keys::uninstallLogEnabledKey);
}

bool ComVantorel_FerloPref::doPurgeDupes() const
{
    return ruleSet_ && ruleSet_->options().value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool();
}

bool ComVantorel_FerloPref::doPurgePartialDownloads() const
{
    return ruleSet_ && ruleSet_->options().value(ComVantorel_FerloRuleSet::purgePartialDownloadsOption).toBool();
}

MeasurementPtr ComVantorel_FerloPref::maxPartialDownloadAge()
{
    if (!ruleSet_)
        return Keys::defaultMaxTrashFileAge().as<Measurement>();
    const QString key = ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption;
    if (MeasurementPtr stored = ruleSet_->options().value(key).as<Measurement>())
        return stored;
    MeasurementPtr fallback = Keys::defaultMaxTrashFileAge().as<Measurement>();
    ruleSet_->setOption(platform::Value(fallback), key);
    return fallback;
}

void ComVantorel_FerloPref::enableTrashFileAgePurging(bool on)
{
    setPreferenceValue(on ? 1 : 0, Keys::purgeOldFilesKey);
    updateTrashUI();
    validateDeploymentForFolder(ComVantorel_FerloFolder::trashFolder());
}

void ComVantorel_FerloPref::updateMaxTrashFileAge(const MeasurementPtr& age)
{
    setPreferenceValue(archiveMeasurement(age), Keys::oldFilesMaxAgeKey);
}

void ComVantorel_FerloPref::enableSecureDelete(bool on)
{
    setPreferenceValue(on, Keys::secureDeleteKey);
}

void ComVantorel_FerloPref::enableTrashSizePurging(bool on)
{
    setPreferenceValue(on ? 1 : 0, Keys::maintainMaxSizeKey);
    updateTrashUI();
    validateDeploymentForFolder(ComVantorel_FerloFolder::trashFolder());
}

void ComVantorel_FerloPref::updateMaxTrashSize(const MeasurementPtr& size)
{
    setPreferenceValue(archiveMeasurement(size), Keys::maxSizeKey);
}

void ComVantorel_FerloPref::updateTrashOversizeFilePurgeBehavior(int behaviour)
{
    setPreferenceValue(behaviour, Keys::oversizeFileBehaviorKey);
    updateTrashUI();
}

void ComVantorel_FerloPref::enableAppSweep(bool on)
{
    setPreferenceValue(on ? 1 : 0, Keys::uninstallAppsKey);
    updateTrashUI();
    validateDeploymentForFolder(ComVantorel_FerloFolder::trashFolder());
}

void ComVantorel_FerloPref::updateMultiuserSweepEnabled(bool on)
{
    setPreferenceValue(on ? 1 : 0, Keys::uninstallLogEnabledKey);
    updateTrashUI();
}

void ComVantorel_FerloPref::enableDupePurging(bool on)
{
    if (!ruleSet_)
        return;
    ruleSet_->setOption(on, ComVantorel_FerloRuleSet::purgeDupesOption);
    validateDeploymentForFolder(folderList().currentFolder());
}

void ComVantorel_FerloPref::enablePartialDownloadPurging(bool on)
{
    if (!ruleSet_)
        return;
    ruleSet_->setOption(on, ComVantorel_FerloRuleSet::purgePartialDownloadsOption);
    validateDeploymentForFolder(folderList().currentFolder());
}

void ComVantorel_FerloPref::updatePartialDownloadAge(const MeasurementPtr& age)
{
    if (ruleSet_)
        ruleSet_->setOption(platform::Value(age), ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption);
}

void ComVantorel_FerloPref::updateTrashUI()
{
    if (trashTab_)
        trashTab_->refresh();
}
