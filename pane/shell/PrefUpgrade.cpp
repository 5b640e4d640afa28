#include "pane/shell/PrefUpgrade.h"

#include "model/engine/TrashSettings.h"
#include "model/files/Common.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/Pref.h"
#include "pane/shell/WebAddresses.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/SystemVersion.h"
#include "pemmet/Version.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PreferenceDomain.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

using Measurement = ComVantorel_PemmetMeasurement;
using Unit = ComVantorel_PemmetUnit;

// Older versions stored the system version as a number; 4191 (0x105F) is
// the last system that counted sizes in binary units.
constexpr double lastBinarySizesSystem = 4191;

// `bytes` in the largest of the Trash tab's SI units (MB, GB) that holds it
// a whole number of times, else in MB.
std::shared_ptr<Measurement> siMeasurementForBytes(quint64 bytes)
{
    const auto& units = Unit::dataCapacityUnits();
    for (const std::size_t index : {std::size_t(3), std::size_t(2)}) {
        const double scale = units.at(index)->scale();
        if (std::fmod(double(bytes), scale) == 0.0)
            return std::make_shared<Measurement>(double(bytes) / scale, units.at(index));
    }
    return std::make_shared<Measurement>(double(bytes) / units.at(2)->scale(), units.at(2));
}

} // namespace

void ComVantorel_FerloPrefUpgrade::upgradeFromVersion(const platform::Value& lastRunVersion)
{
    if (!lastRunVersion.isString())
        return;
    const ComVantorel_PemmetVersion last(lastRunVersion.toString());
    // Settings of the first major version that later ones no longer read.
    // (Its login items never existed on this desktop, so none are removed.)
    if (last.majorVersion() <= 1) {
        for (const char* key : {"DestinationDirectories", "LastUpdateCheckDate", "LastUpdateVersion"})
            pref_.domain().removeValue(QString::fromLatin1(key));
    }
    // Aliases stored before 3.3 are written again in today's form; the load
    // turns this off once the folders and rules are read.
    if (last < ComVantorel_PemmetVersion(QStringLiteral("3.3")))
        ComVantorel_PemmetFileAlias::setRegenerateBookmarksMode(true);
}

void ComVantorel_FerloPrefUpgrade::initializeVersion()
{
    const QString version = ComVantorel_FerloCommon::ferloVersion();
    const platform::Value last = pref_.domain().value(ComVantorel_FerloPref::lastRunVersionKey);
    if (last.isNull() || last.toString() != version) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Old version: %1  New version: %2").arg(last.toString(), version));
        newVersion_ = true;
        pref_.domain().setValue(ComVantorel_FerloPref::lastRunVersionKey, version);
    }
}

void ComVantorel_FerloPrefUpgrade::updateOSVersion()
{
    // A system that names no version answers "": it is still stored, so that
    // a number of an older version never stays behind to move the sizes to
    // SI units at every load.
    const QString running = ComVantorel_PemmetSystemVersion::runningVersion();
    const platform::Value stored = pref_.domain().value(ComVantorel_FerloPref::lastRunOSVersionKey);
    if (stored.isString()) {
        const int order = ComVantorel_PemmetVersion(stored.toString()).compare(ComVantorel_PemmetVersion(running));
        if (order == 0)
            return;
        if (order < 0 && !running.isEmpty()) {
            if (!osUpdateCheckTimer_) {
                osUpdateCheckTimer_ = new QTimer(this);
                osUpdateCheckTimer_->setSingleShot(true);
                connect(osUpdateCheckTimer_, &QTimer::timeout, this,
                        [this] { pref_.helperConnection().send(QStringLiteral("checkForUpdatesInBackground")); });
            }
            osUpdateCheckTimer_->start(ComVantorel_FerloPref::osUpdateCheckDelayMs);
        }
    }
    pref_.domain().setValue(ComVantorel_FerloPref::lastRunOSVersionKey, running);
}

void ComVantorel_FerloPrefUpgrade::migrateSizeUnits(bool upgrading)
{
    const platform::Value lastSystem = pref_.domain().value(ComVantorel_FerloPref::lastRunOSVersionKey);
    // Every system this runs on counts in SI units, so only a stored number
    // of a binary-counting system asks for the move.
    if (!upgrading || !lastSystem.isNumber() || lastSystem.toReal() > lastBinarySizesSystem)
        return;
    const bool rulesUseSize = ComVantorel_FerloRuleSet::usesSizeInAnySet();
    if (rulesUseSize || pref_.doLimitTrashSize())
        pref_.performWhenSelected([this] { showSIUnitsAlert(); });
    if (rulesUseSize)
        ComVantorel_FerloRuleSet::convertAllRulesetsToSIDataCapacityUnits();
    convertTrashMaxSizeToSI();
}

void ComVantorel_FerloPrefUpgrade::convertTrashMaxSizeToSI()
{
    using Keys = ComVantorel_FerloTrashSettings;
    const platform::Value current = pref_.maxTrashSize();
    if (current.isNumber()) {
        const auto bytes = quint64(std::max(0.0, current.toReal()));
        const quint64 si = ComVantorel_FerloCommon::convertBinaryDataCapacityValueToSI(bytes);
        pref_.setPreferenceValue(qint64(si), Keys::maxSizeKey);
    } else if (const auto measurement = current.as<Measurement>()) {
        // Only binary units are converted: SI amounts mean what they say
        // already, and a share of the disk is no byte count at all.
        const std::optional<double> bytes = measurement->canonicalValue();
        if (!measurement->unit() || measurement->unit()->dimension() != Unit::binaryDataCapacityDimension || !bytes)
            return;
        const quint64 si = ComVantorel_FerloCommon::convertBinaryDataCapacityValueToSI(quint64(std::max(0.0, *bytes)));
        pref_.setPreferenceValue(platform::KeyedArchiver::archivedData(platform::Value(siMeasurementForBytes(si))),
                           Keys::maxSizeKey);
    }
    pref_.updateTrashUI();
}

void ComVantorel_FerloPrefUpgrade::showSIUnitsAlert()
{
    const QString text = tr(
        "Starting with Snow Leopard (Mac OS X 10.6), file size units such as KB, MB and GB now represent slightly "
        "different values than they did on previous versions of the operating system. Ferlo now counts sizes this "
        "way too: a kilobyte is 1000 bytes, a megabyte 1000 kilobytes. The sizes in your rules and your Trash size "
        "limit have been updated so that they keep the numbers you entered. Please review them.");
    const QString title = tr("Update concerning file and disk sizes");
    emit pref_.alertShown(title, text);
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        title, tr("OK"), tr("More Details"), QString(), pref_.window(), text, [](int result) {
            if (result == ComVantorel_FerloAlertHelper::secondButtonReturn)
                QDesktopServices::openUrl(QUrl(ComVantorel_FerloWebAddresses::siUnitsPage));
        });
}
