/*
 * Declares the condition page that edits a colour label through a single picker and keeps the
 * label number in the row's state.
 */
#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

namespace platform::ui {
class ColorLabelPicker;
}

// The "Color" page: the colour label picker, which always shows a label.
class ComVantorel_FerloConditionColorPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionColorPage)

public:
    static inline const QString name = QStringLiteral("Color");

    explicit ComVantorel_FerloConditionColorPage(State& state, QWidget* parent = nullptr);

    platform::ui::ColorLabelPicker* picker() const { return picker_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    // Sets the picker from the state, then stores the label the picker shows back into the state.
    void fill() override;

private:
    platform::ui::ColorLabelPicker* picker_;
};
