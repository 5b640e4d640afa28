#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class QLineEdit;

// The "Number Field" page: a number in the user's notation (or plain C
// notation); an empty or unreadable field holds no value.
class ComVantorel_FerloConditionNumberPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionNumberPage)

public:
    static inline const QString name = QStringLiteral("Number Field");

    explicit ComVantorel_FerloConditionNumberPage(State& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

    // A whole number as an integer, anything else as a real.
    static platform::Value numberValue(double number);

protected:
    void fill() override;

private:
    void read();

    QLineEdit* field_;
};
