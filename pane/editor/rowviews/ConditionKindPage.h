#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

#include <QPointer>

class ComVantorel_FerloSpotlightKindPopUpController;
class QComboBox;

// The "Kind" page: the kind pop-up lists the vocabulary's kinds, the kinds
// of the sheet's rows and "Other…", which opens the sheet's kind picker
// (until the sheet gives it, the pop-up lists kinds of its own and "Other…"
// keeps the kind). The pop-up always shows a kind (the first for a new
// row), which the row stores.
class ComVantorel_FerloConditionKindPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionKindPage)

public:
    static inline const QString name = QStringLiteral("Kind");

    explicit ComVantorel_FerloConditionKindPage(State& state, QWidget* parent = nullptr);

    QComboBox* popUp() const { return popUp_; }
    ComVantorel_FerloSpotlightKindPopUpController* picker() const { return picker_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;
    void setPickerContext(const ComVantorel_FerloPickerContext& context) override;

protected:
    void fill() override;

private:
    ComVantorel_FerloSpotlightKindPopUpController* picker_;
    QComboBox* popUp_;
};
