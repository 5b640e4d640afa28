/*
 * Runs update checks one at a time and keeps the timer for the next automatic one. Manual and
 * background requests both enter startCheck, which fetches and parses the feed on a worker thread;
 * when that thread finishes, finishCheck runs on the checker's thread, records the time, re-arms
 * the timer and emits the outcome. thread_ doubles as the busy flag, and manualUpdateTriggered_
 * carries the user's interest to the end of the check. Settings are read from the helper's
 * preferences at each use, so changes to them need no copying into this object.
 */
#include "helper/upkeep/FerloUpdateChecker.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"

#include <QThread>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using Common = ComVantorel_FerloCommon;

namespace {

std::shared_ptr<platform::PreferenceDomain> helperPreferences()
{
    return Common::preferenceDomain(Common::helperPreferencesDomainName);
}

QVariantMap parameter(const QString& key, const QString& displayKey, const QString& value,
                      const QString& displayValue)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("displayKey"), displayKey},
            {QStringLiteral("value"), value},
            {QStringLiteral("displayValue"), displayValue}};
}

} // namespace

FerloUpdateChecker::FerloUpdateChecker(QUrl feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent), feedUrl_(std::move(feedUrl)), currentVersion_(std::move(currentVersion))
{
    // Single-shot, because resetUpdateCycle works out a new wait after each check.
    cycleTimer_.setSingleShot(true);
    connect(&cycleTimer_, &QTimer::timeout, this, &FerloUpdateChecker::checkForUpdatesInBackground);
}

FerloUpdateChecker::~FerloUpdateChecker()
{
    // The fetch has a time-out of its own, so this wait ends.
    if (thread_)
        thread_->wait();
}

QList<QVariantMap> FerloUpdateChecker::feedParameters(bool sendingProfile) const
{
    QList<QVariantMap> parameters;
    if (sendingProfile) {
        // Made when absent, so the check and the pane's profile sheet name one identifier.
        const QString uuid = Common::uuid();
        parameters.append(parameter(QStringLiteral("uuid"), QStringLiteral("UUID"), uuid, uuid));
        const platform::Value ignoreGrowl = Common::preferences()->value(QStringLiteral("IgnoreGrowl"));
        // "No" needs a stored number that is false; a missing or non-numeric setting counts as
        // "Yes".
        const QString usesCenter = ignoreGrowl.isNumber() && !ignoreGrowl.toBool() ? QStringLiteral("No")
                                                                                   : QStringLiteral("Yes");
        parameters.append(parameter(QStringLiteral("useNotificationCenter"), QStringLiteral("Uses Notification Center"),
                                    usesCenter, usesCenter));
    }
    parameters.append(parameter(QStringLiteral("version"), QStringLiteral("Version"), currentVersion_, currentVersion_));
    return parameters;
}

QUrl FerloUpdateChecker::requestUrl() const
{
    QUrl url = feedUrl_;
    QUrlQuery query(url);
    // The parameters are added to whatever query the feed address already has, and the profile
    // items join only when the preference allows them.
    for (const QVariantMap& item : feedParameters(helperPreferences()->boolValue(sendProfileKey)))
        query.addQueryItem(item.value(QStringLiteral("key")).toString(), item.value(QStringLiteral("value")).toString());
    url.setQuery(query);
    return url;
}

bool FerloUpdateChecker::automaticChecksEnabled() const
{
    return helperPreferences()->boolValue(automaticChecksKey, false);
}

double FerloUpdateChecker::checkInterval() const
{
    return helperPreferences()->doubleValue(checkIntervalKey, defaultCheckInterval);
}

void FerloUpdateChecker::scheduleUpdateCheck(qint64 seconds)
{
    const auto preferences = helperPreferences();
    // Zero switches checks off but leaves the stored interval as it was.
    if (seconds != 0)
        preferences->setValue(checkIntervalKey, platform::Value(seconds));
    preferences->setValue(automaticChecksKey, platform::Value(seconds != 0));
    resetUpdateCycle();
}

void FerloUpdateChecker::updateIncludeProfile(bool include)
{
    helperPreferences()->setValue(sendProfileKey, platform::Value(include));
}

QString FerloUpdateChecker::noFeedReason()
{
    return tr("This copy of Ferlo names no update feed, so it does not look for updates itself. Updates come from "
              "your package manager, or from wherever you got Ferlo.");
}

void FerloUpdateChecker::resetUpdateCycle()
{
    cycleTimer_.stop();
    // An interval of zero must not reach the timer: the wait would be zero after each check, and
    // checks would follow one another without pause. A negative one would give the clamp below an
    // upper bound under its lower one.
    if (!hasFeed() || !automaticChecksEnabled() || checkInterval() <= 0)
        return;
    const platform::Date now = platform::Clock::currentDate();
    const platform::Date last = helperPreferences()->dateValue(lastCheckTimeKey, platform::Date::distantPast());
    // With an interval of 86400 and a last check 6 hours ago, the wait is 86400 - 21600 = 64800
    // seconds. A check that is overdue, or was never made, gives 0 and runs on the next timer
    // event. If the clock was set back, the wait is still no longer than one interval. The 20-day
    // cap is 1,728,000,000 ms, which fits the int that QTimer takes.
    const double wait = std::clamp(last.addingTimeInterval(checkInterval()).timeIntervalSince(now), 0.0,
                                   std::min(checkInterval(), 20.0 * 86400.0));
    cycleTimer_.start(int(wait * 1000.0));
}

void FerloUpdateChecker::checkForUpdatesInBackground()
{
    startCheck(false);
}

void FerloUpdateChecker::checkForUpdates()
{
    // Set before startCheck, so that a background check already running is reported as manual when
    // it ends.
    manualUpdateTriggered_ = true;
    startCheck(true);
}

void FerloUpdateChecker::startCheck(bool manual)
{
    if (thread_)
        return; // the running check answers; a manual request made it manual
    if (!hasFeed()) {
        // This path does not reach finishCheck, so it has to clear the flag itself. It records no
        // check time either.
        manualUpdateTriggered_ = false;
        PemmetLog(QStringLiteral("No update check%1: the helper's bundle names no update feed (\"%2\"); updates "
                                 "come from the package manager, or from wherever Ferlo was installed from.")
                      .arg(manual ? QStringLiteral(" for the user") : QString(), feedUrlInfoKey));
        // Ended after the request returns, as a real check is.
        QMetaObject::invokeMethod(
            this, [this, manual] { emit checkAborted(noFeedReason(), manual); }, Qt::QueuedConnection);
        return;
    }
    const QUrl url = requestUrl();
    PemmetLog(QStringLiteral("DEBUG: Checking for updates at %1%2.")
                  .arg(url.toString(), manual ? QStringLiteral(" for the user") : QString()));
    // Shared by the worker, which fills them, and the finished handler, which reads them. No lock
    // is needed because the handler runs only after the worker's function has returned.
    auto items = std::make_shared<std::optional<QList<FerloUpdateFeed::Item>>>();
    auto failure = std::make_shared<QString>();
    // The worker captures the address by value and touches no member of the checker.
    thread_ = QThread::create([url, items, failure] {
        platform::Error error;
        if (const std::optional<QByteArray> feed = FerloUpdateFeed::fetch(url, &error))
            *items = FerloUpdateFeed::parse(*feed, &error);
        // Either step can leave the items unset, and the error then holds the reason. An empty
        // list is a success and ends as no update found.
        if (!*items)
            *failure = error.toString();
    });
    // Naming the checker as context brings the handler to its thread. thread_ is cleared before
    // finishCheck emits anything, so a receiver may start another check at once.
    connect(thread_, &QThread::finished, this, [this, items, failure] {
        thread_->deleteLater();
        thread_ = nullptr;
        finishCheck(*items, *failure);
    });
    thread_->start();
}

void FerloUpdateChecker::finishCheck(const std::optional<QList<FerloUpdateFeed::Item>>& items,
                                     const QString& failure)
{
    const bool manual = manualUpdateTriggered_;
    // Cleared on every ending: a flag left set would make the next
    // background check act as though the user were waiting for it.
    manualUpdateTriggered_ = false;
    // Stored before resetUpdateCycle, which measures the wait from it; the other way round, an
    // overdue check would be armed again with no wait. Failed checks are recorded too, so a broken
    // feed is retried on the normal schedule.
    helperPreferences()->setValue(lastCheckTimeKey, platform::Value(platform::Clock::currentDate()));
    resetUpdateCycle();
    if (!items) {
        PemmetLog(QStringLiteral("Update check failed: %1").arg(failure));
        emit checkAborted(failure, manual);
        return;
    }
    if (const std::optional<FerloUpdateFeed::Item> update = FerloUpdateFeed::newestUpdate(*items, currentVersion_)) {
        PemmetLog(QStringLiteral("A new version of Ferlo is available: %1 (%2)")
                      .arg(update->version, update->page.toString()));
        emit updateFound(*update, manual);
        return;
    }
    emit noUpdateFound(manual);
}
