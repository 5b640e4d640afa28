#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class ComVantorel_FerloUnitField;

// The "Duration" page (an amount of minutes to years) and the "Size" page
// (bytes to GB, 0 allowed): an amount and its unit, stored as the
// canonical number (seconds, bytes). A stored number shows in the largest
// unit that holds it a whole number of times, so that 7200 seconds read
// "2 hours" and 90 seconds "1.5 minutes".
class ComVantorel_FerloConditionAmountPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionAmountPage)

public:
    enum class Kind { duration, size };
    static inline const QString durationName = QStringLiteral("Duration");
    static inline const QString sizeName = QStringLiteral("Size");

    ComVantorel_FerloConditionAmountPage(Kind kind, State& state, QWidget* parent = nullptr);

    ComVantorel_FerloUnitField* field() const { return field_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    void read();

    bool sizes_;
    ComVantorel_FerloUnitField* field_;
};
