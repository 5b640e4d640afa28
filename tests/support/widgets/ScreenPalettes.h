#pragma once

#include <QPalette>

namespace ferlotest {

// The dark palette screenshots are taken in, beside the style's own light one.
QPalette darkPalette();

} // namespace ferlotest
