/*
 * Reads and writes the clean-up settings of the Trash and of the selected folder. Trash settings
 * live in the preference domain, with measurements stored as archived data, while folder options
 * live in whichever rule set the pane returns at the moment of the call. Readers query the domain
 * directly; the enable and update methods for Trash settings go through the pane's
 * setPreferenceValue(), and some then refresh the Trash tab or have a folder validated. The three
 * measurement readers may store a default while reading, so calling them can change stored state.
 */
#include "pane/shell/PrefTrashSettings.h"

#include "model/engine/TrashSettings.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/Pref.h"
#include "pemmet/Measurement.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"

namespace {

using Measurement = ComVantorel_PemmetMeasurement;
using MeasurementPtr = std::shared_ptr<Measurement>;
using Keys = ComVantorel_FerloTrashSettings;
using Set = ComVantorel_FerloRuleSet;

// A value that is not data gives null without any decoding, which storedMeasurement() treats like
// a missing setting. Measurement is the one class named for the decoder.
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

// The check asks whether canonicalValue() holds a value, not whether that value is non-zero, so a
// stored measurement whose canonical value is 0 is returned and not replaced. One that decodes but
// has no canonical value is overwritten with the default.
MeasurementPtr ComVantorel_FerloPrefTrashSettings::storedMeasurement(const QString& key,
                                                                    const platform::Value& fallback)
{
    if (MeasurementPtr stored = unarchiveMeasurement(pref_.domain().value(key)); stored && stored->canonicalValue())
        return stored;
    MeasurementPtr chosen = fallback.as<Measurement>();
    // After an uninstall the caller still gets the default, but storing it would write preferences
    // back after the files were moved away.
    if (!pref_.didUninstall())
        pref_.domain().setValue(key, archiveMeasurement(chosen));
    return chosen;
}

bool ComVantorel_FerloPrefTrashSettings::doPurgeOldTrashFiles() const
{
    return pref_.domain().boolValue(Keys::purgeOldFilesKey);
}

MeasurementPtr ComVantorel_FerloPrefTrashSettings::maxTrashFileAge()
{
    return storedMeasurement(Keys::oldFilesMaxAgeKey, Keys::defaultMaxTrashFileAge());
}

bool ComVantorel_FerloPrefTrashSettings::useSecureDelete() const
{
    return pref_.domain().boolValue(Keys::secureDeleteKey);
}

bool ComVantorel_FerloPrefTrashSettings::doLimitTrashSize() const
{
    return pref_.domain().boolValue(Keys::maintainMaxSizeKey);
}

platform::Value ComVantorel_FerloPrefTrashSettings::maxTrashSize()
{
    const platform::Value stored = pref_.domain().value(Keys::maxSizeKey);
    // A non-zero number goes back to the caller unchanged: 5000000 stays 5000000. A stored 0 falls
    // through to storedMeasurement(), which finds no archived data in it and replaces it with the
    // default, so callers must handle both a number and a measurement.
    if (stored.isNumber() && stored.toReal() != 0.0)
        return stored;
    return storedMeasurement(Keys::maxSizeKey, Keys::defaultMaxTrashSize());
}

int ComVantorel_FerloPrefTrashSettings::trashOversizeFilePurgeBehavior() const
{
    return int(pref_.domain().integerValue(Keys::oversizeFileBehaviorKey));
}

bool ComVantorel_FerloPrefTrashSettings::isAppSweepEnabled() const
{
    return pref_.domain().boolValue(Keys::uninstallAppsKey);
}

bool ComVantorel_FerloPrefTrashSettings::isMultiuserSweepEnabled() const
{
    return pref_.domain().boolValue(Keys::uninstallLogEnabledKey);
}

bool ComVantorel_FerloPrefTrashSettings::doPurgeDupes() const
{
    const ComVantorel_FerloRuleSetPtr set = pref_.ruleSet();
    return set && set->options().value(Set::purgeDupesOption).toBool();
}

bool ComVantorel_FerloPrefTrashSettings::doPurgePartialDownloads() const
{
    const ComVantorel_FerloRuleSetPtr set = pref_.ruleSet();
    return set && set->options().value(Set::purgePartialDownloadsOption).toBool();
}

// Without a rule set the default is returned and stored nowhere. With one, a missing age is filled
// in with the same default as the Trash file age and kept as an option, so the next call finds it
// there.
MeasurementPtr ComVantorel_FerloPrefTrashSettings::maxPartialDownloadAge()
{
    const ComVantorel_FerloRuleSetPtr set = pref_.ruleSet();
    if (!set)
        return Keys::defaultMaxTrashFileAge().as<Measurement>();
    if (MeasurementPtr stored = set->options().value(Set::partialDownloadMaxAgeOption).as<Measurement>())
        return stored;
    MeasurementPtr fallback = Keys::defaultMaxTrashFileAge().as<Measurement>();
    set->setOption(platform::Value(fallback), Set::partialDownloadMaxAgeOption);
    return fallback;
}

// The switch is stored as 1 or 0 before the other two calls, so the tab refresh and the validation
// of the Trash folder both run after the change. Use this only for switches that affect what
// happens to the Trash folder.
void ComVantorel_FerloPrefTrashSettings::setTrashSwitch(bool on, const QString& key)
{
    pref_.setPreferenceValue(on ? 1 : 0, key);
    pref_.updateTrashUI();
    pref_.validateDeploymentForFolder(ComVantorel_FerloFolder::trashFolder());
}

void ComVantorel_FerloPrefTrashSettings::enableTrashFileAgePurging(bool on)
{
    setTrashSwitch(on, Keys::purgeOldFilesKey);
}

// Unlike setTrashSwitch(), this makes no refresh or validation call of its own after storing the
// age.
void ComVantorel_FerloPrefTrashSettings::updateMaxTrashFileAge(const MeasurementPtr& age)
{
    pref_.setPreferenceValue(archiveMeasurement(age), Keys::oldFilesMaxAgeKey);
}

void ComVantorel_FerloPrefTrashSettings::enableSecureDelete(bool on)
{
    pref_.setPreferenceValue(on, Keys::secureDeleteKey);
}

void ComVantorel_FerloPrefTrashSettings::enableTrashSizePurging(bool on)
{
    setTrashSwitch(on, Keys::maintainMaxSizeKey);
}

// Archived data goes under the same key from which maxTrashSize() also accepts a plain number, so
// setting a limit here replaces such a number for good.
void ComVantorel_FerloPrefTrashSettings::updateMaxTrashSize(const MeasurementPtr& size)
{
    pref_.setPreferenceValue(archiveMeasurement(size), Keys::maxSizeKey);
}

void ComVantorel_FerloPrefTrashSettings::updateTrashOversizeFilePurgeBehavior(int behaviour)
{
    pref_.setPreferenceValue(behaviour, Keys::oversizeFileBehaviorKey);
    pref_.updateTrashUI();
}

void ComVantorel_FerloPrefTrashSettings::enableAppSweep(bool on)
{
    setTrashSwitch(on, Keys::uninstallAppsKey);
}

// In contrast to enableAppSweep(), the tab is refreshed but the Trash folder is not validated
// again.
void ComVantorel_FerloPrefTrashSettings::updateMultiuserSweepEnabled(bool on)
{
    pref_.setPreferenceValue(on ? 1 : 0, Keys::uninstallLogEnabledKey);
    pref_.updateTrashUI();
}

// With no rule set, nothing is stored and nothing validated. Otherwise the option is set first and
// the current folder validated after it, which relies on ruleSet() and currentFolder() describing
// the same selection.
void ComVantorel_FerloPrefTrashSettings::setFolderSwitch(bool on, const QString& option)
{
    if (const ComVantorel_FerloRuleSetPtr set = pref_.ruleSet()) {
        set->setOption(on, option);
        pref_.validateDeploymentForFolder(pref_.folderList().currentFolder());
    }
}

void ComVantorel_FerloPrefTrashSettings::enableDupePurging(bool on)
{
    setFolderSwitch(on, Set::purgeDupesOption);
}

void ComVantorel_FerloPrefTrashSettings::enablePartialDownloadPurging(bool on)
{
    setFolderSwitch(on, Set::purgePartialDownloadsOption);
}

// The age is dropped when there is no rule set, and a change here triggers no validation, unlike
// the switches that go through setFolderSwitch().
void ComVantorel_FerloPrefTrashSettings::updatePartialDownloadAge(const MeasurementPtr& age)
{
    if (const ComVantorel_FerloRuleSetPtr set = pref_.ruleSet())
        set->setOption(platform::Value(age), Set::partialDownloadMaxAgeOption);
}
