#pragma once

#include "tests/pane/editor/rows/ActionRowsTestSupport.h"

#include "pane/editor/rowviews/ActionRowContent.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace rowviewstest {

using namespace rowstest;
using ActionContent = ComVantorel_FerloActionRowContent;

// An action row and its content; the content goes before the row it is bound to.
struct OpenAction {
    ActionRow::Ptr row;
    std::unique_ptr<ActionContent> content;
};

inline OpenAction openAction(const ComVantorel_FerloActionPtr& stored, const Schema& schema = shippedSchema())
{
    OpenAction open;
    open.row = ActionRow::controllerForAction(stored, schema);
    if (open.row)
        open.content.reset(ActionContent::create(*open.row, nullptr));
    return open;
}

// One action row of each value page, stacked in one window as the sheet
// would show them, and beside them the option panels of the rows that
// have one, as their popovers show them.
class ActionRowGallery : public QWidget {
public:
    ActionRowGallery();
    ~ActionRowGallery() override;

    const std::vector<OpenAction>& rows() const { return rows_; }
    QWidget* rowsColumn() const { return rowsColumn_; }
    QWidget* panelsColumn() const { return panelsColumn_; }

private:
    QTemporaryDir dir_;
    std::vector<OpenAction> rows_;
    QWidget* rowsColumn_ = nullptr;
    QWidget* panelsColumn_ = nullptr;
};

} // namespace rowviewstest
