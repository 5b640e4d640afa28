#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <optional>

class ComVantorel_FerloPref;

// The "Info" tab: the installed version, the scheduler's run state with its
// start/stop button, the status-bar switch, how often updates are checked,
// a check now, whether checks send the system profile, and the debug options.
//
// The run state is asked without blocking: the button stays disabled until
// the helper answers. A helper that cannot be reached shows as not running
// (not as stopped, which is a state of a running helper). A started update
// check gives the button back when the helper announces the end of the check,
// or after updateCheckTimeoutMs when no announcement comes.
class ComVantorel_FerloInfoTab : public QWidget {
    Q_OBJECT

public:
    // Intervals of "UpdateCheckFrequency" 0-3: never, daily, weekly, monthly.
    static qint64 updateIntervalForIndex(qint64 index);
    static constexpr int defaultUpdateCheckFrequency = 2;
    static constexpr int runStateTimeoutMs = 5000;
    static constexpr int updateCheckTimeoutMs = 120000;

    explicit ComVantorel_FerloInfoTab(ComVantorel_FerloPref& pref, QWidget* parent = nullptr);

    // Shows the stored values (updateCheckUpdateUI) and asks the run state.
    void refresh();
    // Asks the helper whether the scheduler runs (initializeRunStatusUI).
    void initializeRunStatusUI();
    // The run button's action: toggleRunState.
    void toggleRunStatus();
    // The scheduler's announcements.
    void runStatusChanged(bool running);
    void enableShowRunStatus(bool on);
    void updateUpdateCheckFrequency(int index);
    // Tells the helper the interval of the stored frequency.
    void syncUpdateFrequency();
    void checkForUpdates();
    void updateCheckCompleted();
    void updateIncludeSystemProfileInUpdate(bool on);

    // What the tab shows, for the window's tests.
    QString runStateText() const { return runState_->text(); }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QComboBox* frequencyPopUp() const { return frequency_; }
    QCheckBox* statusBarCheckbox() const { return showStatus_; }
    QTimer* updateCheckTimer() const { return updateCheckTimer_; }

private slots:
    void schedulerDidStart(const QString& object, const QVariantMap& userInfo);
    void schedulerDidStop(const QString& object, const QVariantMap& userInfo);
    void interactiveUpdateCheckCompleted(const QString& object, const QVariantMap& userInfo);

private:
    void showRunState(std::optional<bool> running);
    void observeHelper();

    ComVantorel_FerloPref& pref_;
    QLabel* version_ = nullptr;
    QLabel* runState_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QCheckBox* showStatus_ = nullptr;
    QComboBox* frequency_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QCheckBox* includeProfile_ = nullptr;
    QPushButton* debugOptions_ = nullptr;
    QTimer* updateCheckTimer_ = nullptr;
    bool observing_ = false;
};
