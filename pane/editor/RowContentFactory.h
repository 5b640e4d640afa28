#pragma once

class ComVantorel_FerloActionController;
class ComVantorel_FerloActionRowContent;
class ComVantorel_FerloCriteriaController;
class QWidget;

// The one place that gives a condition or action row its editing widgets, so that the
// row base does not depend on how they are built.
class ComVantorel_FerloRowContentFactory {
public:
    ComVantorel_FerloRowContentFactory() = delete;

    // The content of `controller`'s row, a child of `parent`; null for a
    // preserved row (the row shows its stored text). A content emits
    // changed() after an edit and layoutChanged() when its height changes.
    static QWidget* create(ComVantorel_FerloCriteriaController& controller, QWidget* parent);
    // The kind pop-up and value controls of an editable action row.
    static ComVantorel_FerloActionRowContent* create(ComVantorel_FerloActionController& controller, QWidget* parent);
};
