#pragma once

#include "platform/core/Error.h"
#include "platform/system/ProcessRunner.h"

#include <QString>

#include <functional>

// Install-Ferlo: carries the settings bundle (its Resources/Ferlo.prefPane)
// and hands a copy of it to the settings host, which installs it for the
// user and opens it. The copy goes into a new private folder (mkdtemp, mode
// 0700) in the temporary folder, so no other user can swap its files before
// the host runs them; each run makes its own and leaves earlier ones alone.
//
// The installer waits until the host has installed the bundle (the host then
// starts the installed window and ends): a host that ends in any other way,
// killed or crashed before it could say why, would otherwise leave nothing
// installed and nothing on the screen. Whatever stops an installation ends in
// one alert that says why (the host's own, or the installer's), and the
// private copy is removed on every path.
//
// There is no quarantine attribute on Linux: its step stays and succeeds.
// run() answers the exit status (0 when the bundle was installed).
class FerloInstallerAppDelegate {
public:
    // Shows one alert (message, informative text) with the button "OK".
    using Alert = std::function<void(const QString& message, const QString& text)>;

    // How the settings host that was asked to install the copy ended, with
    // what it wrote on its standard error.
    using HostOutcome = platform::ProcessRunner::Result;
    // Runs the settings host on the copied bundle to its end.
    using Opener = std::function<HostOutcome(const QString& bundle)>;

    struct Environment {
        // The installer's bundle folder (".../Install-Ferlo.app/Contents").
        QString contents;
        QString temporaryRoot;
        Alert alert;
        Opener opener;
    };

    // The running program's bundle, the system's temporary folder, message
    // boxes and the copy's own settings host (ferlosettings --install).
    static Environment defaultEnvironment();
    explicit FerloInstallerAppDelegate(Environment environment);

    // The whole installation; the program quits with the answer.
    int applicationDidFinishLaunching();

    static bool removeQuarantineAtPath(const QString& path);
    // Hands the copy to the settings host and waits for its end; alerts
    // when it did not install the copy and has not said why itself.
    bool performInstall();

    // The bundle carried, "" when missing.
    QString resourcePath() const;
    const QString& tempDir() const { return tempDir_; }
    const QString& prefPanePath() const { return prefPanePath_; }

    static inline const QString couldNotInstall = QStringLiteral("Could not install Ferlo");

private:
    bool makeTempDir(platform::Error* error);
    void removeTempDir();
    int fail(const QString& message, const QString& text);

    Environment environment_;
    QString tempDir_;
    QString prefPanePath_;
};
