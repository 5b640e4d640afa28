#pragma once

#include "pane/editor/rowviews/ConditionValuePage.h"

class QLineEdit;

// The "String Field" page: a text field that completes the values the
// folder's items have for the condition's attribute, and remembers the
// words of a finished entry for the other rows.
class ComVantorel_FerloConditionTextPage final : public ComVantorel_FerloConditionValuePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionTextPage)

public:
    static inline const QString name = QStringLiteral("String Field");

    explicit ComVantorel_FerloConditionTextPage(State& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString valueText() const override;
    void nameControls(const QString& rowTitle) override;

protected:
    void fill() override;

private:
    QLineEdit* field_;
};
