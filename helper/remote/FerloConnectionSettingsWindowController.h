#pragma once

#include "model/actions/ProtocolInfo.h"
#include "platform/core/Error.h"
#include "platform/net/RemoteConnection.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class FerloBusyIndicator;
class QPushButton;
class QToolButton;

// The small window in which the user describes a server before the remote
// folder panel connects to it: protocol, server, port, user name, password,
// base path and, for protocols that can use one, an SSH private key file.
// The fields are the only copy of their values. The form builds the server's
// URL (never with the password in it) and credential, completes server and
// user names from the servers the pane's rules already use, fills the
// password in from the keyring, enables Connect once the fields suffice, and
// in the end stores the password in the keyring, where the worker finds it
// for uploads (ComVantorel_FerloServerData::storedPassword).
class FerloConnectionSettingsWindowController : public QDialog {
    Q_OBJECT

public:
    enum Response { cancelResponse = 0, connectResponse = 1 };
    // Gets the response; answers whether the window should close (false
    // keeps it open while its owner connects).
    using CompletionHandler = std::function<bool(int response)>;

    explicit FerloConnectionSettingsWindowController(QWidget* parent = nullptr);
    ~FerloConnectionSettingsWindowController() override;

    void setURL(const QUrl& url);
    // The server's URL with the user name; hostURL without it.
    QUrl URL() const { return URLIncludingUsername(true); }
    QUrl hostURL() const { return URLIncludingUsername(false); }
    QUrl URLIncludingUsername(bool includeUsername) const;

    void setKeyFileURL(const QUrl& url);
    QUrl keyFileURL() const { return keyFileURL_; }
    void setCompletionURLs(const QList<QUrl>& urls) { completionURLs_ = urls; }
    QList<QUrl> completionURLs() const { return completionURLs_; }
    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
    CompletionHandler completionHandler() const { return completionHandler_; }

    // The URL scheme of the selected protocol.
    QString protocol() const;
    void setProtocol(const QString& scheme);
    QString server() const;
    void setServer(const QString& server);
    // The port field's number, else the protocol's default port.
    quint64 port() const;
    void setPort(quint64 port);
    QString username() const;
    void setUsername(const QString& username);
    QString password() const;
    void setPassword(const QString& password);
    // The path field's text, shown without a leading "/".
    QString path() const;
    void setPath(const QString& path);
    std::shared_ptr<const ComVantorel_FerloProtocolInfo> currentProtocolInfo() const;
    quint64 defaultPort() const;
    // Whether the key file is used: one is chosen and the protocol can use it.
    bool usesKeyFile() const;

    // The credential of the fields (not of the keyring).
    platform::RemoteCredential credential() const;

    // Shows the form as a normal window; the handler gets the response.
    void beginWithCompletionHandler(CompletionHandler handler);
    // Shows the form modally and answers the response.
    int runModal();
    void endWithCode(int code);
    void connectServer() { endWithCode(connectResponse); }
    void cancel() { endWithCode(cancelResponse); }

    // While busy the connection fields are disabled and the progress shows.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    // Stores the password field's text in the keyring for the current server
    // (or, with a key file, as the key's passphrase); false with *error when
    // the keyring refused or did not answer.
    bool createKeychainItem(platform::Error* error = nullptr) const;

    // Names offered for `partialWord` typed into the server or the user
    // name field (other fields get none), in the completion URLs' order.
    QStringList completions(const QLineEdit* field, const QString& partialWord) const;
    // Public keys cannot be chosen as key files.
    static bool shouldEnableURL(const QUrl& url);

    void changeProtocol();
    void validate();
    void fillInPassword();
    void chooseKeyFile();
    // A URL pasted into the server field fills the whole form.
    void serverFieldDidEndEditing();

    // The controls, for the window's owner and for tests.
    QPushButton* connectButton() const { return connectButton_; }
    QLineEdit* usernameField() const { return usernameField_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QLineEdit* serverField() const { return serverField_; }
    QLineEdit* portField() const { return portField_; }
    QComboBox* protocolPopUp() const { return protocolPopUp_; }
    QLineEdit* pathField() const { return pathField_; }
    QToolButton* keyFileButton() const { return keyFileButton_; }
    FerloBusyIndicator* progressIndicator() const { return progressIndicator_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildProtocolMenu();
    void setUpCompleter(QLineEdit* field);
    void refreshCompletions(QLineEdit* field);
    void showKeyFileChoice();

    QPushButton* connectButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLineEdit* usernameField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QLineEdit* serverField_ = nullptr;
    QLineEdit* portField_ = nullptr;
    QComboBox* protocolPopUp_ = nullptr;
    QLineEdit* pathField_ = nullptr;
    QToolButton* keyFileButton_ = nullptr;
    FerloBusyIndicator* progressIndicator_ = nullptr;

    QUrl keyFileURL_;
    QList<QUrl> completionURLs_;
    CompletionHandler completionHandler_;
    bool busy_ = false;
    bool modal_ = false;
    bool closing_ = false; // endWithCode closes the window
};
