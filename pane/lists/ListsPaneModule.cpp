#include "pane/lists/ListsPaneModule.h"

#include "pane/lists/FoldersTab.h"
#include "pane/lists/PaneFolderLists.h"

ComVantorel_FerloListsPaneModule::ComVantorel_FerloListsPaneModule()
{
    ComVantorel_FerloPrefModule::setFileHandler([](ComVantorel_FerloPref& pref, const QString& path) {
        const auto lists = pref.findChild<ComVantorel_FerloPaneFolderLists*>();
        if (!lists)
            return false;
        ComVantorel_FerloFoldersTab& tab = lists->tab();
        pref.selectTabWithIdentifier(ComVantorel_FerloPref::foldersTabIdentifier);
        return tab.exchange().importRulesFromFile(path, tab.folders().currentFolder(), -1);
    });
}

void ComVantorel_FerloListsPaneModule::mainViewDidLoad()
{
    module_.mainViewDidLoad();
    ComVantorel_FerloPaneFolderLists::install(module_.pref());
}
