#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

namespace platform::ui {
class ValueDisplay;
}

// The "Display" page: a value this version shows but does not edit (an
// AppleScript, a value type still without an editor), read-only.
class ComVantorel_FerloConditionDisplayPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionDisplayPage)

public:
    static inline const QString name = QStringLiteral("Display");

    explicit ComVantorel_FerloConditionDisplayPage(State& state, QWidget* parent = nullptr);

    platform::ui::ValueDisplay* display() const { return display_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    platform::ui::ValueDisplay* display_;
};
