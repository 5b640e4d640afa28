#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class ComVantorel_FerloRecurrenceEditorController;
class QTimeEdit;
class QToolButton;

// The "Recurrence" page: the recurrence editor's menu button (days, weeks,
// months) and the time of day. The editor is made the first time a value
// shows; what it shows is what the row stores, a value it could not show
// included.
class ComVantorel_FerloConditionRecurrencePage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionRecurrencePage)

public:
    static inline const QString name = QStringLiteral("Recurrence");

    explicit ComVantorel_FerloConditionRecurrencePage(State& state, QWidget* parent = nullptr);

    QToolButton* popUp() const { return popUp_; }
    QTimeEdit* timePicker() const { return timePicker_; }
    // Null before the first value shows.
    ComVantorel_FerloRecurrenceEditorController* editor() const { return editor_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    void store();

    QToolButton* popUp_;
    QTimeEdit* timePicker_;
    ComVantorel_FerloRecurrenceEditorController* editor_ = nullptr;
};
