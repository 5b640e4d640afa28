#pragma once

#include "platform/core/Error.h"
#include "platform/net/RemoteConnection.h"
#include "platform/net/RemoteListing.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class FerloBusyIndicator;
class QPushButton;
class QToolButton;

namespace platform {
class RemoteFileManager;
}

// The panel in which the user picks a folder on a server: it lists one
// folder at a time (folders can be entered, files are shown but cannot be
// chosen), goes up to the enclosing folder and creates new folders. Every
// server operation runs on a thread of the global pool, so the window stays
// responsive; while one runs the progress bar moves and the controls that
// would start another are disabled. An answer that arrives after the panel
// moved on (a newer listing started) is dropped.
class FerloRemoteOpenPanel : public QDialog {
    Q_OBJECT

public:
    enum Response { cancelResponse = 0, okResponse = 1 };
    // Receives the listing's failure, or none when the folder was listed.
    using DirectoryHandler = std::function<void(std::optional<platform::Error>)>;

    explicit FerloRemoteOpenPanel(QWidget* parent = nullptr);
    ~FerloRemoteOpenPanel() override;

    // Credentials, trust and transcript of every operation.
    void setConnectionSettings(const platform::RemoteConnectionSettings& settings);
    // Each server operation's time-out, connecting included.
    void setTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }

    // Lists the folder `url` and shows it; the handler hears how it went.
    void setDirectoryURL(const QUrl& url, DirectoryHandler handler = {});
    QUrl directoryURL() const { return directoryURL_; }
    // The chosen folder: the selected folder, else the one shown.
    QUrl URL() const;

    // Shows the panel; the handler gets okResponse or cancelResponse once.
    void beginWithCompletionHandler(std::function<void(int)> handler);
    void cancel() { finish(cancelResponse); }
    // The Open button.
    void choose() { finish(okResponse); }

    // Makes the folder `name` in the one shown, then lists again; the error
    // of a refused name or of the server is shown in the panel.
    void createFolder(const QString& name);
    bool isBusy() const { return busy_; }
    // The last failure shown in the panel; empty when the last step worked.
    QString errorText() const;

    // The entries shown, for the owner and for tests.
    QListWidget* folderList() const { return folderList_; }
    QPushButton* newFolderButton() const { return newFolderButton_; }

protected:
    void reject() override;

private:
    void buildWindow();
    // Runs `work` with the panel's file manager on a pool thread while the
    // panel shows that it is busy; `done` gets the result and the error on
    // the panel's thread, unless a newer operation started meanwhile.
    template <typename Result>
    void runServerOperation(std::function<Result(platform::RemoteFileManager&, int, platform::Error*)> work,
                            std::function<void(const Result&, const platform::Error&)> done);
    void setBusy(bool busy);
    void showEntries(const QList<platform::RemoteItem>& items);
    void showError(const QString& text);
    void enterItem(QListWidgetItem* item);
    void goUp();
    void askForFolderName();
    void finish(int response);
    static QString nameOf(const QUrl& url);
    static QString locationText(const QUrl& folder);

    std::shared_ptr<platform::RemoteFileManager> manager_;
    int timeoutSeconds_ = 30;
    QUrl directoryURL_;
    quint64 generation_ = 0; // of the latest server operation
    bool busy_ = false;
    std::function<void(int)> completionHandler_;

    QToolButton* upButton_ = nullptr;
    QLabel* locationLabel_ = nullptr;
    QListWidget* folderList_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    FerloBusyIndicator* progressIndicator_ = nullptr;
    QPushButton* newFolderButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
