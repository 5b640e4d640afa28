#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <functional>

// Install-Ferlo: carries the settings bundle (its Resources/Ferlo.prefPane)
// and hands a copy of it to the settings host, which installs it for the
// user and opens it. The copy goes into a new private folder (mkdtemp, mode
// 0700) in the temporary folder, so no other user can swap its files before
// the host runs them; each run makes its own and leaves earlier ones alone.
//
// There is no quarantine attribute on Linux: its step stays and succeeds.
// Every failure shows one alert and ends the run; run() answers the exit
// status (0 when the host was started).
class FerloInstallerAppDelegate {
public:
    // Shows one alert (message, informative text) with the button "OK".
    using Alert = std::function<void(const QString& message, const QString& text)>;
    // Asks the settings host to install and open the copied bundle.
    using Opener = std::function<bool(const QString& bundle, platform::Error* error)>;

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
    // Hands the copy to the settings host; alerts when that failed.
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
