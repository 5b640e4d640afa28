#pragma once

#include "platform/core/Value.h"

#include <QObject>

class ComVantorel_FerloPref;
class QTimer;

// The upgrade steps of the pane's main view load: those that follow the
// version of Ferlo that ran last ("LastRunVersion"), the background update
// check after a system upgrade ("LastRunOSVersion") and the move of stored
// sizes from binary (1024-based) to SI (1000-based) units. The pane owns
// one, runs its steps in the order of the load and answers isNewVersion(),
// showSIUnitsAlert() and osUpdateCheckTimer() with it.
//
// Main thread only.
class ComVantorel_FerloPrefUpgrade final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefUpgrade)

public:
    explicit ComVantorel_FerloPrefUpgrade(ComVantorel_FerloPref& pref) : pref_(pref) {}

    // Settings the version that ran last left behind, and alias regeneration
    // for aliases stored before 3.3 (the load turns it off again).
    void upgradeFromVersion(const platform::Value& lastRunVersion);
    // Stores the running version; a version other than the last one run is new.
    void initializeVersion();
    bool isNewVersion() const { return newVersion_; }
    // Stores the running system's version; a newer system than the last
    // one asks the helper for a background update check after a delay.
    void updateOSVersion();
    // Sizes stored under a system that counted in binary units move to SI
    // units, and the user is told once the pane shows.
    void migrateSizeUnits(bool upgrading);
    void showSIUnitsAlert();
    QTimer* osUpdateCheckTimer() const { return osUpdateCheckTimer_; }

private:
    void convertTrashMaxSizeToSI();

    ComVantorel_FerloPref& pref_;
    QTimer* osUpdateCheckTimer_ = nullptr;
    bool newVersion_ = false;
};
