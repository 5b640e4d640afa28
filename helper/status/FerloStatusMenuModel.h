#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class FerloScheduler;

// What the status menu shows, without any widget, so it can be tested and
// drawn by any view: the scheduler's state with the matching start/stop
// command, and the "Run Rules" entries, one per deployed folder the user can
// run now (a user run, behaviour 3).
//
// The run entries are built on first use and kept until the scheduler says
// they are stale (runMenuInvalidated: deployment, mounts, a user run). The
// Trash folder, folders that cannot be scheduled and folders that cannot be
// reached (an unmounted volume) get no entry.
//
// An entry the user ran is disabled until its worker ends; a worker that
// ended with exit status 1 (it could not run) leaves it disabled until the
// entries are built again, so the user is not invited to repeat a run that
// cannot work.
class FerloStatusMenuModel : public QObject {
    Q_OBJECT

public:
    struct RunEntry {
        QString identifier;
        QString title;    // the folder's display name
        QString toolTip;  // the folder's path, "~" for the home folder; or why it is disabled
        QString icon;     // the folder's image reference
        bool paused = false;
        bool enabled = true;
    };

    explicit FerloStatusMenuModel(FerloScheduler& scheduler, QObject* parent = nullptr);

    bool isRunning() const;
    QString statusTitle() const;  // "Ferlo: Running" / "Ferlo: Stopped"
    QString toggleTitle() const;  // "Stop Ferlo" / "Start Ferlo"
    // Starts or stops the scheduler; the new state.
    bool toggleRunState();

    // The run entries (built when stale); empty when nothing can be run, and
    // the view then shows a disabled "none".
    QList<RunEntry> runEntries();
    // Runs the folder now and disables its entry; false for an identifier
    // that has no enabled entry.
    bool triggerRun(const QString& identifier);
    void invalidateRunMenu();

    static QString noneTitle();
    static QString runningToolTip();

signals:
    // The entries or the scheduler's state changed: a shown menu is refreshed.
    void changed();

private:
    QList<RunEntry> buildRunEntries();
    void workerEnded(const QString& identifier, int exitCode);

    FerloScheduler& scheduler_;
    std::optional<QList<RunEntry>> entries_;
    QSet<QString> ranByUser_;
    QSet<QString> failedRuns_;
};
