#pragma once

#include "pane/shell/PaneModule.h"
#include "pane/shell/PrefModule.h"

// The settings library's module with the folder and rule lists: the pane
// controller's module, and once its main view has loaded the lists fill the
// "Folders" tab, and an opened rules file is imported into the folder the
// user picks (ComVantorel_FerloPaneFolderLists sets the pane's importer).
class ComVantorel_FerloListsPaneModule final : public ComVantorel_FerloPaneModule {
public:
    ComVantorel_FerloListsPaneModule();

    ComVantorel_FerloPref& pref() { return module_.pref(); }

    QWidget* mainView() override { return module_.mainView(); }
    void mainViewDidLoad() override;
    void willSelect() override { module_.willSelect(); }
    void didSelect() override { module_.didSelect(); }
    void willUnselect() override { module_.willUnselect(); }
    void didUnselect() override { module_.didUnselect(); }
    void appWillTerminate() override { module_.appWillTerminate(); }
    bool openFile(const QString& path) override { return module_.openFile(path); }

private:
    ComVantorel_FerloPrefModule module_;
};
