#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class SettingsHost;

// Keeps one settings window per session. Two windows would each hold their
// own rule sets and preferences and save over each other's edits, so the
// first host owns a well-known name on the session bus and serves the
// desktop's standard application interface (org.freedesktop.Application) at
// the path derived from that name; a later start hands its rules files to
// it, which brings its window forward, and ends.
//
// A window that is closing lets go of the name at once and refuses the
// files of a start that reached it before that (its error `closingError`):
// that start claims the name again instead of ending with no window open.
class SettingsHostService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // The desktop file name of the settings window, and so its bus name.
    static inline const QString serviceName = QStringLiteral("com.vantorel.FerloSettings");
    static inline const QString objectPath = QStringLiteral("/com/vantorel/FerloSettings");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");
    // How long a later start waits for the running window to take its files.
    static constexpr int forwardTimeoutMs = 25000;
    // The error a closing window answers.
    static inline const QString closingError = QStringLiteral("com.vantorel.FerloSettings.Error.Closing");

    enum class Start {
        Run,       // this process shows the window
        Forwarded, // the running window took the files: end with success
        Failed,    // a window runs but did not answer: see errorString()
    };

    SettingsHostService(SettingsHost& host, QDBusConnection connection);
    ~SettingsHostService() override;

    // Claims the name, or hands `files` (absolute paths) to its owner.
    Start claimOrForward(const QStringList& files);
    QString errorString() const { return error_; }

public slots:
    // org.freedesktop.Application: bring the window forward; open local
    // files given as file: URIs; this window has no actions.
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    enum class Claim { Owned, Taken, Unavailable };
    // The window closes: the name goes, later calls are refused.
    void release();
    // Refuses the call being served when the window is closing.
    bool refusedAsClosing();
    Claim claim();
    // False with error_ set; `gone` when the owner left before answering.
    bool forward(const QStringList& files, bool* gone);

    SettingsHost& host_;
    QDBusConnection connection_;
    bool registered_ = false; // the object is served on connection_
    bool owner_ = false;      // this process owns serviceName
    bool closing_ = false;    // the window closes
    QString error_;
};
