#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class QComboBox;
class QSpinBox;

// The "Combo" page of a ranking ("among the 5 largest"): a count from 1,
// read before the direction pop-up; both always hold a value.
class ComVantorel_FerloConditionRankingPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionRankingPage)

public:
    static inline const QString name = QStringLiteral("Combo");
    static constexpr int largestCount = 999999;

    explicit ComVantorel_FerloConditionRankingPage(State& state, QWidget* parent = nullptr);

    QComboBox* popUp() const { return popUp_; }
    QSpinBox* countField() const { return count_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    void read();

    QSpinBox* count_;
    QComboBox* popUp_;
};
