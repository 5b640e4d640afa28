#pragma once

// The popover editor base lives in pane/editor/popover, below the rows whose
// pattern editors derive from it; this name stays for the editors above.
#include "pane/editor/popover/EditorController.h"
