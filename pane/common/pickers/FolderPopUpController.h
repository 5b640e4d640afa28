#pragma once

#include "pane/common/pickers/FolderRelocation.h"
#include "pane/common/pickers/OpenPanel.h"
#include "pane/common/pickers/PopUpController.h"

#include "model/files/Folder.h"

#include <QPointer>
#include <QWidget>

// Picks a destination folder. The object list is the sheet's recently used
// destination folders, most recent first and at most eight long (shared by
// every folder pop-up of the sheet, never sorted); the quick list holds the
// abstract folders (parent, monitored, Trash). "Relocate Folder…" points the
// current folder, in the actions of every loaded rule set, to a new place.
class ComVantorel_FerloFolderPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    static constexpr int recentFolderLimit = 8;
    using RuleSetSource = std::function<QList<ComVantorel_FerloRuleSetPtr>()>;

    explicit ComVantorel_FerloFolderPopUpController(QObject* parent = nullptr);

    // The window the open panels are modal on.
    void setPanelParent(QWidget* parent) { panelParent_ = parent; }
    // Tests answer the open panels and give the rule sets to relocate in;
    // by default a real panel runs and the pane's loaded rule sets change.
    void setPanelRunner(ComVantorel_FerloOpenPanel::Runner runner) { runPanel_ = std::move(runner); }
    void setRuleSetSource(RuleSetSource source) { ruleSets_ = std::move(source); }
    // Where "Other…" starts while no folder is chosen (the folder the rule
    // watches); empty: the home folder, never the program's own directory.
    void setStartDirectory(const QString& path) { startDirectory_ = path; }

    ComVantorel_FerloFolder::Ptr folderValue() const { return objectValue().as<ComVantorel_FerloFolder>(); }
    static QString relocateItemTitle();
    bool isRelocateEnabled() const { return relocateEnabled_; }

    // The relocation ("Relocate Folder…"): asks for the new place and scope.
    void replaceFolder();
    // The explanation shown under the relocate panel's scope choice.
    static QString scopeExplanation(int scope);

    void selectionChanged() override;

signals:
    // A relocation changed the loaded rule sets; sent before this pop-up
    // takes the new folder, so that the sheet moves its own rows too.
    void folderRelocated(const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope);

protected:
    QString toolTipForObject(const Value& object) const override;
    bool isObjectValid(const Value& object) const override;
    void sortObjectList() override {}
    void chooseNew() override;
    void syncPopUp() override;

private:
    void recordRecentFolder();
    void takeFolderAt(const QString& path);
    ComVantorel_FerloOpenPanel::Request panelRequest(const QString& startDirectory) const;

    QPointer<QWidget> panelParent_;
    QString startDirectory_;
    ComVantorel_FerloOpenPanel::Runner runPanel_;
    RuleSetSource ruleSets_;
    bool relocateEnabled_ = false;
};
