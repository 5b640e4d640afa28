// The one symbol the settings host looks up in the library.
#include "pane/shell/PrefModule.h"
#ifdef FERLO_WITH_FOLDER_LISTS
#include "pane/lists/ListsPaneModule.h"
#endif

extern "C" __attribute__((visibility("default"))) ComVantorel_FerloPaneModule* ferloCreatePaneModule()
{
#ifdef FERLO_WITH_FOLDER_LISTS
    return new ComVantorel_FerloListsPaneModule();
#else
    return new ComVantorel_FerloPrefModule();
#endif
}
