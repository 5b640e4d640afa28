#pragma once

#include "pane/lists/FolderListControllerDelegate.h"
#include "pane/lists/ListsPane.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

// Makes every change of the folder list durable: the list is written to
// "SourceDirectories" at once, a new folder gets a blank rule set, a removed
// folder loses its rule set, its database and its deployment for good, and
// a replaced folder hands its rules to its successor. Pausing and periodic
// runs are folder flags, written with the list.
class ComVantorel_FerloFolderListStore final : public ComVantorel_FerloFolderListControllerDelegate {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloFolderListStore)

public:
    static QString removeWarning()
    {
        return tr("Do you really want to remove folder \"%1\" and all its rules from Ferlo? This operation cannot be "
                  "undone.");
    }

    static QString privacyTitle() { return tr("Privacy Protected Folder"); }
    static QString privacyText()
    {
        return tr("This folder may be protected by the operating system's privacy protections. To allow Ferlo to "
                  "access this folder, you must give it full disk access. Proceed to view instructions on how to "
                  "accomplish this.");
    }
    static inline const QString privacyHelpAddress = QStringLiteral("https://www.vantorel.com/ferlo/help/#FullDiskAccess");
    // Answers the errno of a read-access check of the path, 0 when it may be read.
    using AccessCheck = std::function<int(const QString& path)>;

    explicit ComVantorel_FerloFolderListStore(ComVantorel_FerloListsPane& pane);
    // Tests stand in for the system's refusal.
    void setAccessCheck(AccessCheck check) { accessCheck_ = std::move(check); }

    void didAddFolder(Controller& controller, const FolderPtr& folder) override;
    void didRemoveFolder(Controller& controller, const FolderPtr& folder) override;
    void didReplaceFolder(Controller& controller, const FolderPtr& oldFolder, const FolderPtr& newFolder) override;
    QString deleteFolderWarningMessageForFolder(Controller& controller, const FolderPtr& folder) override;
    void didUpdateFolderList(Controller& controller) override;
    std::vector<FolderPtr> quickFoldersListNeedsUpdate(Controller& controller) override;

    // The current folder's flags, flipped and saved.
    void toggleFolderPause(Controller& controller);
    void toggleFolderPolling(Controller& controller);
    // Called after the stored list or a rule set changed (the remove button, ...).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    static bool writeFolders(const Controller& controller);

private:
    // Flags are folder properties: the change is written with the list and deployed.
    void changeCurrentFolder(Controller& controller, const std::function<void(ComVantorel_FerloFolder&)>& change);
    void changed()
    {
        if (changed_)
            changed_();
    }

    // A new folder the system's protections keep us out of (EPERM, not a
    // plain permission): the user learns how to let us in.
    void offerPrivacyHelp(const FolderPtr& folder);

    ComVantorel_FerloListsPane& pane_;
    std::function<void()> changed_;
    AccessCheck accessCheck_;
};
