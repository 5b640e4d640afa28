#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class QComboBox;

// The "PopUp" page: the operator's display values in a pop-up, the chosen
// one stored by its index.
class ComVantorel_FerloConditionListPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionListPage)

public:
    static inline const QString name = QStringLiteral("PopUp");

    explicit ComVantorel_FerloConditionListPage(State& state, QWidget* parent = nullptr);

    QComboBox* popUp() const { return popUp_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    void read();

    QComboBox* popUp_;
};
