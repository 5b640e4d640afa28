#pragma once

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include <QWidget>

#include <vector>

namespace rowviewstest {

// One condition row of each value type of the shipped vocabulary (and the
// list type of the small one), a value type without an editor yet and a
// group row, stacked in one window as the sheet would show them.
class ConditionRowGallery : public QWidget {
public:
    ConditionRowGallery();
    ~ConditionRowGallery() override;

    const std::vector<OpenRow>& rows() const { return rows_; }

private:
    void addRow(OpenRow row);

    std::vector<OpenRow> rows_;
};

} // namespace rowviewstest
