#pragma once

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform::ui {
class AlertService;
}

// The "sync options" sheet of a folder: shows the shared rules file the
// folder syncs with (or none), and lets the user create a new one, choose an
// existing one or stop syncing. Nothing changes until the sheet is
// confirmed; its owner then acts on the URL (see ComVantorel_FerloRuleSyncController).
//
// Made once and reused for every folder. Files are picked through a
// FileChooser (a save or open dialog by default), so tests can answer
// without one; a file in the program's own support folder is refused there.
class ComVantorel_FerloSyncOptionsController : public QObject {
    Q_OBJECT
public:
    enum class Panel { save, open };
    // Asks for a file; `done` gets its path, or "" when the user cancelled.
    using FileChooser =
        std::function<void(QWidget* window, Panel panel, const QString& proposedName, std::function<void(QString)> done)>;
    // The sheet's owner learns how it ended: 1 confirmed, 0 cancelled.
    using Completion = std::function<void(ComVantorel_FerloSyncOptionsController& sheet, int result, bool selectedNewFile)>;

    static constexpr int confirmResult = 1;
    static inline const QString objectName = QStringLiteral("SyncOptions");
    static inline const QString helpAnchor = QStringLiteral("RuleSync");
    static QString supportFolderRefusal() { return tr("Cannot sync against files in Ferlo's support files folder."); }

    explicit ComVantorel_FerloSyncOptionsController(platform::ui::AlertService& alerts, QObject* parent = nullptr);
    ~ComVantorel_FerloSyncOptionsController() override;

    QString path() const { return path_; }
    void setPath(const QString& path);
    void setIcon(const QIcon& icon);
    void setTitle(const QString& title);
    QString title() const { return title_; }
    bool hasExistingRules() const { return hasExistingRules_; }
    void setHasExistingRules(bool has) { hasExistingRules_ = has; }
    bool hasReadError() const { return hasReadError_; }
    void setHasReadError(bool has) { hasReadError_ = has; }
    bool selectedNewFile() const { return selectedNewFile_; }
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // Opens the sheet on `window`; `completion` runs when it closes.
    void runModalForWindow(QWidget* window, Completion completion);
    // Null until first run.
    QDialog* sheet() const { return sheet_; }

    // The sheet's buttons.
    void deletePath();
    void createNewPath();
    void chooseExistingPath();

    // Whether a picked file may be synced with: not one in the program's support folder.
    static bool isAcceptablePath(const QString& path);

private:
    void makeSheet(QWidget* window);
    void validate();
    // Takes a picked file, or refuses it with an alert.
    void takePickedPath(const QString& path, bool isNew);

    platform::ui::AlertService& alerts_;
    FileChooser chooser_;
    QString path_;
    QString title_;
    QIcon icon_;
    bool hasExistingRules_ = false;
    bool hasReadError_ = false;
    bool selectedNewFile_ = false;
    QPointer<QDialog> sheet_;
    QLabel* iconView_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* pathField_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
};
