#pragma once

#include "model/tokens/TextReplacement.h"
#include "platform/ui/TiledViewItem.h"

#include <QColor>

#include <memory>

class ComVantorel_FerloReplaceTextRowView;
class QLineEdit;

// One row of the replace-text editor's tiled view. A row yields a pair
// only when its find text is not empty; an empty replace text is a valid
// pair (it deletes what is found). It is a plain row of the tiled view: the
// rule rows' controller is made for conditions and actions of a rule, and
// only their view fits here.
class ComVantorel_FerloReplaceTextRowController : public platform::ui::TiledViewItem {
    Q_OBJECT

public:
    using ReplacementPtr = std::shared_ptr<ComVantorel_FerloTextReplacement>;

    // Shows `replacement` (empty fields for none).
    explicit ComVantorel_FerloReplaceTextRowController(const ReplacementPtr& replacement = nullptr);

    ComVantorel_FerloReplaceTextRowView* rowView() const;
    QLineEdit* findField() const;
    QLineEdit* replaceField() const;
    bool isValid() const;
    // A new pair from the fields; null when the find text is empty.
    ReplacementPtr textReplacement() const;

    // Adds an empty row right after this one.
    void addReplacement();
    // Removes this row; the only row left is emptied instead, so the
    // editor keeps a row with the button that adds more.
    void deleteReplacement();
    // Paints the row grey at once: it is about to go, storing nothing.
    void flashAsDropped();
    static QColor droppedColor();
};
