#pragma once

namespace platform::ui {

class TiledViewItem;

// A place in a tiled view's tree of rows: before the `index`th sub-row of
// `parent` (of the top level when `parent` is null); an index equal to the
// count of sub-rows is after the last one. Moves name both ends in the list
// as it stands before the move.
struct TiledLocation {
    TiledViewItem* parent = nullptr;
    int index = 0;

    friend bool operator==(const TiledLocation&, const TiledLocation&) = default;
};

} // namespace platform::ui
