#pragma once

#include "helper/tabbar/FerloTabContent.h"
#include "model/engine/AppSweepEntry.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>

class FerloSweeperTableModel;
class FerloSweeperTableView;
class FerloSweeperWindowController;
class QLabel;
class QPushButton;
class QWidget;

// One tab of the sweeper window: a trashed application's support files,
// each with a check box, and the buttons that throw the checked ones away
// or keep them all. Its answer goes to the completion handler, once.
class FerloSweeperController : public FerloTabContent {
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(const QList<FerloAppSweepEntryPtr>& chosenEntries)>;

    // Entries start chosen as suggested: an entry found only through a name
    // many programs share starts unchecked. `user` is kept only when it is
    // not the user running the helper.
    FerloSweeperController(FerloSweeperWindowController* windowController, const QString& uninstalledFile,
                           const QString& displayName, const QIcon& icon, QList<FerloAppSweepEntryPtr> entries,
                           const QString& user, CompletionHandler completionHandler);
    ~FerloSweeperController() override;

    // The tab's page, built on first use; owned by the tab view once shown.
    QWidget* view();

    QIcon icon() const override { return icon_; }
    int objectCount() const override { return int(associatedFiles().size()); }
    const QList<FerloAppSweepEntryPtr>& associatedFiles() const;

    // The application's name: the given display name, else the file's name
    // without its extension.
    QString displayName() const;
    QString titleText() const;
    QString messageText() const;

    void toggleFileAtRow(int row);
    // A row's check box was clicked: sets that entry (or, with `allRows`,
    // every entry) to the box's new state.
    void selectFile(int row, bool allRows);
    void revealInFinder(int row);

    enum class EndChoice { ThrowAway, KeepAll, Vanished };
    // Closes the tab and answers the handler: the checked entries when
    // throwing away, none otherwise (also when the items vanished, so that
    // the service still tidies the destination folder).
    void endPanel(EndChoice choice);
    void help();

    void validateButtons();
    // Drops the entries whose items are gone; ends the tab when none is left.
    void validateFiles();

    bool hasEnded() const { return ended_; }
    QPushButton* throwAwayButton() const { return throwAwayButton_; }
    QPushButton* keepAllButton() const { return keepAllButton_; }
    FerloSweeperTableView* fileTable() const { return fileTable_; }

    // The icon of an application that brings none and has none in the theme.
    static QIcon genericApplicationIcon();
    // A sheet of crumpled paper (170 x 170) with the icon multiplied onto it.
    static QPixmap crumpledIconForIcon(const QIcon& icon, qreal devicePixelRatio);

private:
    void loadView();
    void announceChoices();

    QPointer<FerloSweeperWindowController> windowController_;
    QString uninstalledFilePath_;
    QString displayName_;
    QString user_;
    QIcon icon_;
    CompletionHandler completionBlock_;
    FerloSweeperTableModel* model_ = nullptr;
    QPointer<QWidget> view_;
    QLabel* iconView_ = nullptr;
    QLabel* titleField_ = nullptr;
    QLabel* messageField_ = nullptr;
    FerloSweeperTableView* fileTable_ = nullptr;
    QPushButton* throwAwayButton_ = nullptr;
    QPushButton* keepAllButton_ = nullptr;
    bool validationQueued_ = false;
    bool ended_ = false;
};
