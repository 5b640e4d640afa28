/*
 * Installs the folder lists in the pane controller, after the wrapped module's own load step.
 */
#include "pane/lists/ListsPaneModule.h"

#include "pane/lists/PaneFolderLists.h"

ComVantorel_FerloListsPaneModule::ComVantorel_FerloListsPaneModule() = default;

void ComVantorel_FerloListsPaneModule::mainViewDidLoad()
{
    module_.mainViewDidLoad();
    ComVantorel_FerloPaneFolderLists::install(module_.pref());
}
