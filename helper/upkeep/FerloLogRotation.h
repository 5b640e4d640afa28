#pragma once

#include "platform/core/Date.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <functional>
#include <optional>

// The weekly rotation of the shared log (ComVantorel_FerloCommon's log):
// at start-up a log created more than a week ago is rotated at once; then the
// log is rotated every Sunday at 01:00 local time. A rotation replaces
// "Ferlo.prev.log" with the log, starts an empty log, re-opens logging, and
// runs the upkeep that goes with it (afterRotation: purges of the uninstall
// log and of old databases).
//
// Time comes from platform::Clock. The rotation date is absolute: a QTimer
// wakes the helper then, and fireIfDue (called by the timer, on waking from
// sleep and by tests that moved their clock) rotates once the date has passed.
//
// When another program renames or removes the log (logrotate, the user), the
// next change in the log's folder re-opens logging, so lines go to the
// file at the log's path again.
class FerloLogRotation : public QObject {
    Q_OBJECT

public:
    static constexpr double rotationAge = 604800.0; // 7 days

    explicit FerloLogRotation(QObject* parent = nullptr);

    // The next Sunday at 01:00 in `zone` after `now`: 1 to 7 days ahead,
    // never the day of `now`.
    static platform::Date nextRotationDate(platform::Date now, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The path the log is written to ("LogFile" when it is absolute, else
    // the family's log path).
    static QString logPath();

    // Rotates now when the log is over a week old, then arms the timer for
    // the next rotation; does nothing while one is armed.
    void scheduleLogRotation();
    // Rotates when the clock has reached the rotation date.
    void fireIfDue();
    void rotateLogs();
    // Re-opens logging when the log's path no longer names the open file.
    void reopenLogIfMoved();

    std::optional<platform::Date> rotationDate() const { return rotationDate_; }
    void setTimeZone(const QTimeZone& zone) { zone_ = zone; }
    // Upkeep run after each rotation; exceptions and failures it meets are its own.
    void setAfterRotation(std::function<void()> upkeep) { afterRotation_ = std::move(upkeep); }

private:
    void watchLogFolder();
    void armTimer();

    std::optional<platform::Date> rotationDate_;
    QTimer timer_;
    QFileSystemWatcher folderWatcher_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    std::function<void()> afterRotation_;
};
