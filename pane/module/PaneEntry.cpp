// The one symbol the settings host looks up in the library.
#include "pane/shell/PrefModule.h"

extern "C" __attribute__((visibility("default"))) ComVantorel_FerloPaneModule* ferloCreatePaneModule()
{
    return new ComVantorel_FerloPrefModule();
}
