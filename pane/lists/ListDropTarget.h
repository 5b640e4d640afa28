#pragma once

#include "pane/lists/DropDecision.h"

#include <QList>
#include <Qt>

class QMimeData;

// What a list view asks of the list behind it while the user drags rows
// out of it or drops something on it. Rows are the view's rows;
// `pastMiddle` says whether the cursor is in the lower half of `row` (-1:
// below the last row).
class ComVantorel_FerloListDropTarget {
public:
    using Intent = ComVantorel_FerloDropDecision::Intent;

    // Where a drop would land, for the view's highlight: on `row` itself,
    // or on the gap above it (the row count for the end); -1 for nowhere.
    struct Place {
        int row = -1;
        bool onRow = false;
    };

    virtual ~ComVantorel_FerloListDropTarget() = default;

    // The drag's data for the dragged rows (ascending); null for none.
    virtual QMimeData* mimeDataForRows(const QList<int>& rows) = 0;
    // While the drag moves over the list: what the drop would do.
    virtual Qt::DropAction validateDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) = 0;
    virtual Place dropPlace(const QMimeData* mime, int row, bool pastMiddle) const = 0;
    // The drop: whether anything changed.
    virtual bool acceptDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent) = 0;
    // The drag left the list or ended.
    virtual void dragLeft() {}
    // The space bar during a drag: open what the drag rests on at once.
    virtual void openDropTargetNow() {}
};
