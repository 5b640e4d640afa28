#pragma once

#include "helper/upkeep/FerloUpdateFeed.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

class QThread;

// Checks the update feed for a version newer than the running one: on a
// schedule (the pane's scheduleUpdateCheck), silently in the background, or
// because the user asked (checkForUpdates, "manual"). The feed is fetched on
// a thread of its own; the answer arrives on the thread that made the checker.
//
// Every check ends with exactly one of updateFound, noUpdateFound and
// checkAborted (the feed could not be read, logged with the reason), and
// after it the manual flag is clear, whatever the ending, so a background
// check later is never taken for one the user is waiting for.
//
// Without a feed (the helper's bundle names none in "SUFeedURL", as the
// shipped bundle does not: updates come from the package manager) nothing is
// fetched and no automatic check is armed; a check asked for ends, on a later
// turn of the event loop, with checkAborted and noFeedReason(), which is
// logged.
//
// Settings live in the helper's own preferences: "SUEnableAutomaticChecks",
// "SUScheduledCheckInterval" (seconds), "SUSendProfileInfo" and
// "SULastCheckTime". The feed parameters travel as query items of the feed's
// address: the version always, the installation's identifier and whether
// notifications are the system's only when the user allowed the profile.
class FerloUpdateChecker : public QObject {
    Q_OBJECT

public:
    static inline const QString feedUrlInfoKey = QStringLiteral("SUFeedURL");
    static inline const QString automaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");
    static inline const QString checkIntervalKey = QStringLiteral("SUScheduledCheckInterval");
    static inline const QString sendProfileKey = QStringLiteral("SUSendProfileInfo");
    static inline const QString lastCheckTimeKey = QStringLiteral("SULastCheckTime");
    static constexpr double defaultCheckInterval = 86400.0;

    FerloUpdateChecker(QUrl feedUrl, QString currentVersion, QObject* parent = nullptr);
    ~FerloUpdateChecker() override;

    QUrl feedUrl() const { return feedUrl_; }
    bool hasFeed() const { return feedUrl_.isValid() && !feedUrl_.isEmpty(); }
    // What a check without a feed tells the user.
    static QString noFeedReason();
    // The address asked for, with the feed parameters.
    QUrl requestUrl() const;
    // Each {"key", "displayKey", "value", "displayValue"}.
    QList<QVariantMap> feedParameters(bool sendingProfile) const;

    // Seconds between automatic checks; 0 turns them off.
    void scheduleUpdateCheck(qint64 seconds);
    void updateIncludeProfile(bool include);
    // Arms the timer of the next automatic check from the last check's time.
    void resetUpdateCycle();
    void checkForUpdatesInBackground();
    void checkForUpdates();

    bool manualUpdateTriggered() const { return manualUpdateTriggered_; }
    bool isChecking() const { return thread_ != nullptr; }
    bool automaticChecksEnabled() const;
    double checkInterval() const;

signals:
    void updateFound(const FerloUpdateFeed::Item& item, bool manual);
    void noUpdateFound(bool manual);
    void checkAborted(const QString& reason, bool manual);

private:
    void startCheck(bool manual);
    void finishCheck(const std::optional<QList<FerloUpdateFeed::Item>>& items, const QString& failure);

    QUrl feedUrl_;
    QString currentVersion_;
    bool manualUpdateTriggered_ = false;
    QThread* thread_ = nullptr;
    QTimer cycleTimer_;
};
