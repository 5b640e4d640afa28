#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class QDateTimeEdit;
namespace platform::ui {
class SharedWidthComboBox;
}

// The "Date" page: the date pop-up (the dates of the file, the custom
// tokens of the rows above, "specific date") and, for a specific date, a
// date and time field, which comes and goes with that choice. The tokens
// of the rows above are read again whenever the pop-up is about to show,
// since rows move and appear without a token notice.
class ComVantorel_FerloConditionDatePage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionDatePage)

public:
    static inline const QString name = QStringLiteral("Date");

    explicit ComVantorel_FerloConditionDatePage(State& state, QWidget* parent = nullptr);

    platform::ui::SharedWidthComboBox* popUp() const { return popUp_; }
    QDateTimeEdit* picker() const { return picker_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;
    void customTokensChanged() override;

protected:
    void fill() override;

private:
    void fillPopUp();
    void readChoice();
    void updatePicker();

    platform::ui::SharedWidthComboBox* popUp_;
    QDateTimeEdit* picker_;
};
