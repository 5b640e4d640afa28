/*
 * Creates the pane controller together with the module that owns it.
 */
#include "pane/shell/PrefModule.h"

ComVantorel_FerloPrefModule::ComVantorel_FerloPrefModule() : pref_(std::make_unique<ComVantorel_FerloPref>()) {}
