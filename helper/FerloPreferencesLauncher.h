#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QDBusServiceWatcher;
class QTimer;

// Opens Ferlo's settings window and, when asked to wait, says once whether
// it came up: the window owns ComVantorel_FerloCommon::settingsServerName
// and answers org.freedesktop.Application's Activate (which also brings it
// forward) only once its settings are loaded, so a file announced after
// that reaches a listening window. Past launchTimeoutMs it reports failure.
class FerloPreferencesLauncher : public QObject {
    Q_OBJECT

public:
    static constexpr int launchTimeoutMs = 30000;
    using Opener = std::function<void()>;

    // Starts the window from its desktop entry in the XDG application
    // folders; false (logged) when the entry is missing or will not start.
    static bool openPreferences();

    // `opener` starts the window (openPreferences unless a test sets one).
    explicit FerloPreferencesLauncher(QDBusConnection bus, Opener opener = {}, QObject* parent = nullptr);
    ~FerloPreferencesLauncher() override;

    // Opens the window and calls `done` once with whether it answered
    // within `timeoutMs`.
    void openAndWait(std::function<void(bool)> done, int timeoutMs = launchTimeoutMs);

private:
    void activate();
    void finish(bool launched);

    QDBusConnection bus_;
    Opener opener_;
    std::function<void(bool)> done_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* deadline_ = nullptr;
    bool activating_ = false;
};
