#pragma once

#include "platform/ui/TiledLocation.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace platform::ui {
class TiledView;
class TiledViewItem;
}

// Whether a row of the rule editor sheet may go where it is dragged or
// moved: a group that tests sub-files never goes inside another such group
// (conditions only), and no row goes before the definition of a custom
// token it uses, nor after a use of one it defines. The answer is what the
// user is told, or nothing when the move may happen.
class ComVantorel_FerloRowMoveCheck {
    // The sheet's own words, with the sheet's translations.
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloRuleController)

public:
    ComVantorel_FerloRowMoveCheck() = delete;

    // `item` (with its sub-rows) going to `to` in `view`, a list of
    // conditions or of actions; every row of `view` is a rule row.
    static std::optional<QString> refusal(const platform::ui::TiledView& view, bool conditions,
                                          platform::ui::TiledViewItem* item, platform::ui::TiledLocation to);
};
